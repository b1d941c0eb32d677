// Tells the page it runs inside the shell and creates the object every other script hangs its
// members on. A frame that somehow already has the object keeps it.
(function () {
  Object.defineProperty(window, 'isShell', { value: true });
  if (!window.__SHELL_INTERNALS__) {
    Object.defineProperty(window, '__SHELL_INTERNALS__', { value: { plugins: {} } });
  }
})();
