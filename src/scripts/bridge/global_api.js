// The page's global API: namespaces over the bridge. Pages that only need `invoke` can use
// __SHELL_INTERNALS__ directly; this gives the friendlier form and the event helpers.
var __SHELL_IIFE__ = (function () {
  const internals = window.__SHELL_INTERNALS__;
  const SERIALIZE_TO_IPC_FN = '__SHELL_TO_IPC_KEY__';

  function invoke(cmd, args = {}, options) {
    return internals.invoke(cmd, args, options);
  }

  function transformCallback(callback, once = false) {
    return internals.transformCallback(callback, once);
  }

  // ---- core -------------------------------------------------------------------------------

  class Channel {
    #onmessage = () => {};
    #nextIndex = 0;
    #pending = new Map();
    #endIndex = undefined;

    constructor(onmessage) {
      if (onmessage) {
        this.#onmessage = onmessage;
      }
      // Messages may overtake each other on the way; they are handed over strictly by index.
      this.id = transformCallback((delivery) => {
        const index = delivery.index;
        if ('end' in delivery) {
          if (index === this.#nextIndex) {
            this.cleanupCallback();
          } else {
            this.#endIndex = index;
          }
          return;
        }
        if (index !== this.#nextIndex) {
          this.#pending.set(index, delivery.message);
          return;
        }
        this.#deliver(delivery.message);
        while (this.#pending.has(this.#nextIndex)) {
          const message = this.#pending.get(this.#nextIndex);
          this.#pending.delete(this.#nextIndex);
          this.#deliver(message);
        }
        if (this.#endIndex !== undefined && this.#nextIndex === this.#endIndex) {
          this.cleanupCallback();
        }
      });
    }

    #deliver(message) {
      this.#nextIndex += 1;
      this.#onmessage(message);
    }

    cleanupCallback() {
      internals.unregisterCallback(this.id);
    }

    set onmessage(handler) {
      this.#onmessage = handler;
    }

    get onmessage() {
      return this.#onmessage;
    }

    [SERIALIZE_TO_IPC_FN]() {
      return `__CHANNEL__:${this.id}`;
    }

    toJSON() {
      return this[SERIALIZE_TO_IPC_FN]();
    }
  }

  class Resource {
    #rid;

    constructor(rid) {
      this.#rid = rid;
    }

    get rid() {
      return this.#rid;
    }

    close() {
      return invoke('plugin:resources|close', { rid: this.#rid });
    }
  }

  function isShell() {
    return Boolean(window.isShell);
  }

  const core = Object.freeze({
    SERIALIZE_TO_IPC_FN,
    Channel,
    Resource,
    invoke,
    transformCallback,
    convertFileSrc: (path, protocol = 'asset') => internals.convertFileSrc(path, protocol),
    isShell,
  });

  // ---- event ------------------------------------------------------------------------------

  function eventTarget(target) {
    if (typeof target === 'string') {
      return { kind: 'AnyLabel', label: target };
    }
    return target || { kind: 'Any' };
  }

  async function unlisten(event, eventId) {
    window.__SHELL_EVENT_PLUGIN_INTERNALS__.unregisterListener(event, eventId);
    await invoke('plugin:event|unlisten', { event, eventId });
  }

  async function listen(event, handler, options = {}) {
    const eventId = await invoke('plugin:event|listen', {
      event,
      target: eventTarget(options.target),
      handler: transformCallback(handler),
    });
    return () => unlisten(event, eventId);
  }

  async function once(event, handler, options = {}) {
    const stop = await listen(
      event,
      (eventData) => {
        stop();
        handler(eventData);
      },
      options,
    );
    return stop;
  }

  function emit(event, payload) {
    return invoke('plugin:event|emit', { event, payload }).then(() => undefined);
  }

  function emitTo(target, event, payload) {
    return invoke('plugin:event|emit_to', { target: eventTarget(target), event, payload }).then(
      () => undefined,
    );
  }

  const event = Object.freeze({ listen, once, emit, emitTo, unlisten });

  // ---- dpi ---------------------------------------------------------------------------------

  class LogicalSize {
    constructor(width, height) {
      this.type = 'Logical';
      this.width = width;
      this.height = height;
    }

    toPhysical(scaleFactor) {
      return new PhysicalSize(this.width * scaleFactor, this.height * scaleFactor);
    }
  }

  class PhysicalSize {
    constructor(width, height) {
      this.type = 'Physical';
      this.width = width;
      this.height = height;
    }

    toLogical(scaleFactor) {
      return new LogicalSize(this.width / scaleFactor, this.height / scaleFactor);
    }
  }

  class LogicalPosition {
    constructor(x, y) {
      this.type = 'Logical';
      this.x = x;
      this.y = y;
    }

    toPhysical(scaleFactor) {
      return new PhysicalPosition(this.x * scaleFactor, this.y * scaleFactor);
    }
  }

  class PhysicalPosition {
    constructor(x, y) {
      this.type = 'Physical';
      this.x = x;
      this.y = y;
    }

    toLogical(scaleFactor) {
      return new LogicalPosition(this.x / scaleFactor, this.y / scaleFactor);
    }
  }

  const dpi = Object.freeze({ LogicalSize, PhysicalSize, LogicalPosition, PhysicalPosition });

  // ---- app ---------------------------------------------------------------------------------

  const app = Object.freeze({
    getName: () => invoke('plugin:app|name'),
    getVersion: () => invoke('plugin:app|version'),
    getShellVersion: () => invoke('plugin:app|shell_version'),
    getIdentifier: () => invoke('plugin:app|identifier'),
    getBundleType: () => invoke('plugin:app|bundle_type'),
    supportsMultipleWindows: () => invoke('plugin:app|supports_multiple_windows'),
  });

  // ---- path --------------------------------------------------------------------------------

  const pathPlugin = internals.plugins.path;

  const path = Object.freeze({
    sep: () => pathPlugin.sep,
    delimiter: () => pathPlugin.delimiter,
    resolveDirectory: (directory, path) =>
      invoke('plugin:path|resolve_directory', { directory, path }),
    resolve: (...paths) => invoke('plugin:path|resolve', { paths }),
    normalize: (path) => invoke('plugin:path|normalize', { path }),
    join: (...paths) => invoke('plugin:path|join', { paths }),
    dirname: (path) => invoke('plugin:path|dirname', { path }),
    extname: (path) => invoke('plugin:path|extname', { path }),
    basename: (path, ext) => invoke('plugin:path|basename', { path, ext }),
    isAbsolute: (path) => invoke('plugin:path|is_absolute', { path }),
  });

  // ---- window, webview, webviewWindow ------------------------------------------------------

  const windowGetters = [
    ['scaleFactor', 'scale_factor'],
    ['innerPosition', 'inner_position'],
    ['outerPosition', 'outer_position'],
    ['innerSize', 'inner_size'],
    ['outerSize', 'outer_size'],
    ['isFullscreen', 'is_fullscreen'],
    ['isMinimized', 'is_minimized'],
    ['isMaximized', 'is_maximized'],
    ['isFocused', 'is_focused'],
    ['isDecorated', 'is_decorated'],
    ['isResizable', 'is_resizable'],
    ['isMaximizable', 'is_maximizable'],
    ['isMinimizable', 'is_minimizable'],
    ['isClosable', 'is_closable'],
    ['isVisible', 'is_visible'],
    ['isEnabled', 'is_enabled'],
    ['isAlwaysOnTop', 'is_always_on_top'],
    ['title', 'title'],
    ['theme', 'theme'],
    ['currentMonitor', 'current_monitor'],
    ['primaryMonitor', 'primary_monitor'],
    ['availableMonitors', 'available_monitors'],
    ['cursorPosition', 'cursor_position'],
    ['toggleMaximize', 'internal_toggle_maximize'],
    ['startDragging', 'start_dragging'],
  ];

  class Window {
    constructor(label) {
      this.label = label;
    }

    listen(name, handler) {
      return listen(name, handler, { target: { kind: 'Window', label: this.label } });
    }

    once(name, handler) {
      return once(name, handler, { target: { kind: 'Window', label: this.label } });
    }

    emit(name, payload) {
      return emit(name, payload);
    }

    emitTo(target, name, payload) {
      return emitTo(target, name, payload);
    }
  }

  for (const [method, command] of windowGetters) {
    Window.prototype[method] = function () {
      return invoke(`plugin:window|${command}`, { label: this.label });
    };
  }

  const webviewGetters = [
    ['position', 'webview_position'],
    ['size', 'webview_size'],
    ['toggleDevtools', 'internal_toggle_devtools'],
  ];

  class Webview {
    constructor(window, label) {
      this.window = window;
      this.label = label;
    }

    listen(name, handler) {
      return listen(name, handler, { target: { kind: 'Webview', label: this.label } });
    }
  }

  for (const [method, command] of webviewGetters) {
    Webview.prototype[method] = function () {
      return invoke(`plugin:webview|${command}`, { label: this.label });
    };
  }

  class WebviewWindow extends Window {
    constructor(label) {
      super(label);
      this.webview = new Webview(this, label);
    }
  }

  function getCurrentWindow() {
    return new Window(internals.metadata.currentWindow.label);
  }

  function getCurrentWebview() {
    return new Webview(getCurrentWindow(), internals.metadata.currentWebview.label);
  }

  const windowNamespace = Object.freeze({
    Window,
    getCurrentWindow,
    getAllWindows: () =>
      invoke('plugin:window|get_all_windows').then((labels) => labels.map((l) => new Window(l))),
  });

  const webview = Object.freeze({
    Webview,
    getCurrentWebview,
    getAllWebviews: () => invoke('plugin:webview|get_all_webviews'),
  });

  const webviewWindow = Object.freeze({
    WebviewWindow,
    getCurrentWebviewWindow: () => new WebviewWindow(internals.metadata.currentWindow.label),
  });

  // ---- image, menu, tray: resources owned by the native side ---------------------------------

  class Image extends Resource {
    static new(rgba, width, height) {
      return invoke('plugin:image|new', { rgba, width, height }).then((rid) => new Image(rid));
    }

    static fromBytes(bytes) {
      return invoke('plugin:image|from_bytes', { bytes }).then((rid) => new Image(rid));
    }

    rgba() {
      return invoke('plugin:image|rgba', { rid: this.rid });
    }

    size() {
      return invoke('plugin:image|size', { rid: this.rid });
    }
  }

  const image = Object.freeze({ Image });

  const menu = Object.freeze({
    Menu: Object.freeze({
      new: (options = {}) =>
        invoke('plugin:menu|new', { kind: 'Menu', options }).then(([rid, id]) => ({ rid, id })),
      default: () =>
        invoke('plugin:menu|create_default').then(([rid, id]) => ({ rid, id })),
    }),
  });

  const tray = Object.freeze({
    TrayIcon: Object.freeze({
      getById: (id) => invoke('plugin:tray|get_by_id', { id }),
      removeById: (id) => invoke('plugin:tray|remove_by_id', { id }),
    }),
  });

  // ---- mocks: nothing to mock inside the shell itself -------------------------------------

  const mocks = Object.freeze({
    clearMocks() {},
  });

  return {
    app,
    core,
    dpi,
    event,
    image,
    menu,
    mocks,
    path,
    tray,
    webview,
    webviewWindow,
    window: windowNamespace,
  };
})();
window.__SHELL__ = __SHELL_IIFE__;
