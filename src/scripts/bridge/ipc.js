(function () {
  const internals = window.__SHELL_INTERNALS__;
  const pattern = internals.__SHELL_PATTERN__.pattern;
  const isolationOrigin = __TEMPLATE_isolation_origin__;

  function ipc(message) {
    if (pattern === 'brownfield') {
      internals.postMessage(message);
      return;
    }
    // The shell ships no isolation frame, so any other pattern is a build mistake worth a loud
    // failure rather than a message that silently goes nowhere.
    throw new Error(`unsupported IPC pattern ${pattern} (isolation origin "${isolationOrigin}")`);
  }

  Object.defineProperty(internals, 'ipc', { value: Object.freeze(ipc) });
})();
