// The opener's part of the global API: __SHELL__.opener.
(function () {
  var shell = window.__SHELL__;
  if (!shell) return;
  function invoke(command, args) {
    return window.__SHELL_INTERNALS__.invoke(command, args);
  }
  // Left out of the arguments, a missing program reaches the shell as no program at all.
  function program(value) {
    return value === null ? undefined : value;
  }
  var opener = {
    openUrl: async function (url, openWith) {
      await invoke('plugin:opener|open_url', { url: url, with: program(openWith) });
    },
    openPath: async function (path, openWith) {
      await invoke('plugin:opener|open_path', { path: path, with: program(openWith) });
    },
    revealItemInDir: async function (paths) {
      var list = typeof paths === 'string' ? [paths] : paths;
      return invoke('plugin:opener|reveal_item_in_dir', { paths: list });
    },
  };
  window.__SHELL_PLUGIN_OPENER__ = opener;
  Object.defineProperty(shell, 'opener', {
    value: opener,
    writable: false,
    enumerable: false,
    configurable: false,
  });
})();
