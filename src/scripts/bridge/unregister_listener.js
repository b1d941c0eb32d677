function unregisterListener(event, eventId) {
  const registry = window.__internal_unstable_listeners_object_id__;
  const listeners = registry && registry[event];
  const listener = listeners && listeners[eventId];
  // The record stays in the registry: the native side owns it and may still aim events at it,
  // which then only meet the unknown-callback warning.
  if (listener) {
    window.__SHELL_INTERNALS__.unregisterCallback(listener.handlerId);
  }
}
