// One event for the listed listener ids, through the page's dispatch function if it has one.
(function () {
  const dispatch = window['__internal_unstable_listeners_function_id__'];
  if (typeof dispatch === 'function') dispatch(__RAW_event_data__, __RAW_event_ids__);
})();
