// Sends bridge messages to the native side. The invoke key lives only in this closure: no global
// of the page holds it, so page code can use the transport but never read the key.
(function () {
  const processIpcMessage = __RAW_process_ipc_message_fn__;
  // Fixed for the run like the key. Requests are addressed through convertFileSrc and channel
  // data comes back as an ordinary invoke, so on this system the transport reads neither.
  const osName = __TEMPLATE_os_name__;
  const fetchChannelDataCommand = __TEMPLATE_fetch_channel_data_command__;
  const invokeKey = __TEMPLATE_invoke_key__;

  // Set at most once; a page that lost the request channel keeps the posted-message path until
  // it is reloaded, so each message is not tried twice.
  let customProtocolIpcFailed = false;

  function internals() {
    return window.__SHELL_INTERNALS__;
  }

  function sendByPostMessage(message) {
    const { cmd, callback, error, payload, options } = message;
    const { data } = processIpcMessage({
      cmd,
      callback,
      error,
      options: { ...options, customProtocolIpcBlocked: customProtocolIpcFailed },
      payload,
      __SHELL_INVOKE_KEY__: invokeKey,
    });
    window.ipc.postMessage(data);
  }

  function readBody(response) {
    const contentType = (response.headers.get('Content-Type') || '').split(',')[0];
    switch (contentType) {
      case 'application/json':
        return response.json();
      case 'text/plain':
        return response.text();
      default:
        return response.arrayBuffer();
    }
  }

  function sendByRequest(message) {
    const { cmd, callback, error, payload, options } = message;
    const { contentType, data } = processIpcMessage(payload);
    const headers = new Headers((options && options.headers) || {});
    headers.set('Content-Type', contentType);
    headers.set('Shell-Callback', String(callback));
    headers.set('Shell-Error', String(error));
    headers.set('Shell-Invoke-Key', invokeKey);

    fetch(internals().convertFileSrc(cmd, 'ipc'), { method: 'POST', body: data, headers })
      .then((response) => {
        const target = response.headers.get('Shell-Response') === 'ok' ? callback : error;
        return readBody(response).then((body) => ({ target, body }));
      })
      .then(
        // Outside the failure path on purpose: a throwing page callback is the page's fault and
        // must not make the command run a second time.
        ({ target, body }) => {
          internals().runCallback(target, body);
        },
        (reason) => {
          console.warn(
            'IPC custom protocol failed, Shell will now use the postMessage interface instead',
            reason,
          );
          customProtocolIpcFailed = true;
          sendByPostMessage(message);
        },
      );
  }

  Object.defineProperty(internals(), 'postMessage', {
    value: (message) => {
      if (customProtocolIpcFailed) {
        sendByPostMessage(message);
      } else {
        sendByRequest(message);
      }
    },
  });
})();
