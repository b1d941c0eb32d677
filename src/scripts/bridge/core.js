(function () {
  const internals = window.__SHELL_INTERNALS__;
  const osName = __TEMPLATE_os_name__;
  const protocolScheme = __TEMPLATE_protocol_scheme__;
  const callbacks = new Map();

  function define(name, value) {
    Object.defineProperty(internals, name, { value });
  }

  // Windows and Android web views cannot serve custom schemes directly and map them onto
  // subdomains of localhost under the page's own scheme.
  function convertFileSrc(path, protocol = 'asset') {
    const encoded = encodeURIComponent(path);
    if (osName === 'windows' || osName === 'android') {
      return `${protocolScheme}://${protocol}.localhost/${encoded}`;
    }
    return `${protocol}://localhost/${encoded}`;
  }

  // Ids are random rather than counted so that a page cannot guess another callback's id;
  // a rare collision only replaces the older entry.
  function transformCallback(callback, once = false) {
    const id = window.crypto.getRandomValues(new Uint32Array(1))[0];
    callbacks.set(id, (data) => {
      if (once) {
        callbacks.delete(id);
      }
      return callback && callback(data);
    });
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  function runCallback(id, data) {
    const callback = callbacks.get(id);
    if (callback) {
      callback(data);
    } else {
      console.warn(
        `[SHELL] Couldn't find callback id ${id}. This might happen when the app is reloaded while the shell is running an asynchronous operation.`,
      );
    }
  }

  // Sends that were asked for before ipc existed; they leave in the order they came.
  const pendingSends = [];
  let waitingForIpc = false;

  function whenIpcReady(send) {
    if (internals.ipc) {
      send();
      return;
    }
    pendingSends.push(send);
    if (waitingForIpc) {
      return;
    }
    waitingForIpc = true;
    const timer = setInterval(() => {
      if (!internals.ipc) {
        return;
      }
      clearInterval(timer);
      waitingForIpc = false;
      for (const pending of pendingSends.splice(0)) {
        pending();
      }
    }, 50);
  }

  function invoke(cmd, payload = {}, options) {
    return new Promise((resolve, reject) => {
      const callback = transformCallback((data) => {
        resolve(data);
        unregisterCallback(error);
      }, true);
      const error = transformCallback((data) => {
        reject(data);
        unregisterCallback(callback);
      }, true);
      whenIpcReady(() => {
        // A payload that cannot be sent (a cycle, a BigInt) fails here, before any request:
        // the call rejects with that error and its callbacks are not left behind.
        try {
          internals.ipc({ cmd, callback, error, payload, options });
        } catch (failure) {
          unregisterCallback(callback);
          unregisterCallback(error);
          reject(failure);
        }
      });
    });
  }

  define('convertFileSrc', convertFileSrc);
  define('transformCallback', transformCallback);
  define('unregisterCallback', unregisterCallback);
  define('runCallback', runCallback);
  define('callbacks', callbacks);
  define('invoke', invoke);
})();
