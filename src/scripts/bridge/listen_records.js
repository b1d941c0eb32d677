// Adds listener records to the page's registry, for every listener that started since the
// last such script. Each record is a list of event name, event id, handler id and target.
// The registry and each event's entry are made on demand, prototype-less and read-only, so
// that page code can neither replace them nor reach them through Object.prototype; records
// stay configurable so that a page reload is not needed to drop one.
(function (records) {
  const registryName = '__internal_unstable_listeners_object_id__';
  if (!Object.prototype.hasOwnProperty.call(window, registryName)) {
    Object.defineProperty(window, registryName, { value: Object.create(null) });
  }
  const registry = window[registryName];
  for (let i = 0; i < records.length; i += 1) {
    const record = records[i];
    const event = record[0];
    if (!(event in registry)) {
      Object.defineProperty(registry, event, { value: Object.create(null) });
    }
    Object.defineProperty(registry[event], record[1], {
      value: { target: record[3], handlerId: record[2] },
      configurable: true,
    });
  }
})(__RAW_records__);
