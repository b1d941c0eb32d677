(function () {
  // The native side creates the registry on demand and emits by calling this function with the
  // ids of the listeners it means to reach.
  const registryName = '__internal_unstable_listeners_object_id__';

  function dispatch(eventData, ids) {
    const registry = window[registryName];
    const listeners = registry && registry[eventData.event];
    if (!listeners) {
      return;
    }
    for (const id of ids) {
      const listener = listeners[id];
      if (listener) {
        eventData.id = id;
        window.__SHELL_INTERNALS__.runCallback(listener.handlerId, eventData);
      }
    }
  }

  Object.defineProperty(window, '__internal_unstable_listeners_function_id__', { value: dispatch });
})();
