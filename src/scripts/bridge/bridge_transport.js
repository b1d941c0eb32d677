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

  // This script runs before any script of the page, so these are still the browser's own. Page
  // code may later replace fetch, Headers' methods, JSON or prototype members; the key must
  // never pass through anything it could have replaced, or the page could read it there.
  const apply = Reflect.apply;
  const createObject = Object.create;
  const nativeFetch = window.fetch;
  const NativeHeaders = window.Headers;
  const headerEntries = NativeHeaders.prototype.entries;
  const transportHeaders = ['content-type', 'shell-callback', 'shell-error', 'shell-invoke-key'];
  const keyMember = ',"__SHELL_INVOKE_KEY__":' + JSON.stringify(invokeKey) + '}';

  function internals() {
    return window.__SHELL_INTERNALS__;
  }

  function sendByPostMessage(message) {
    const { cmd, callback, error, payload, options } = message;
    // The serialiser sees the message without the key; the key member is appended to its text,
    // giving the same text as serialising the whole object, where it is the last member.
    const { data } = processIpcMessage({
      cmd,
      callback,
      error,
      options: { ...options, customProtocolIpcBlocked: customProtocolIpcFailed },
      payload,
    });
    window.ipc.postMessage(('' + data).slice(0, -1) + keyMember);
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
    // A prototype-less record: fetch reads it member by member, with no iterator, getter or
    // method of the page on the way. Caller headers, when there are any, go through a Headers
    // first so that names match the transport's own without regard to case.
    const headers = createObject(null);
    const given = options && options.headers;
    if (given) {
      for (const [name, value] of apply(headerEntries, new NativeHeaders(given), [])) {
        if (!transportHeaders.includes(name)) {
          headers[name] = value;
        }
      }
    }
    headers['Content-Type'] = contentType;
    headers['Shell-Callback'] = '' + callback;
    headers['Shell-Error'] = '' + error;
    headers['Shell-Invoke-Key'] = invokeKey;
    const init = createObject(null);
    init.method = 'POST';
    init.body = data;
    init.headers = headers;

    let target = error;
    apply(nativeFetch, window, [internals().convertFileSrc(cmd, 'ipc'), init])
      .then((response) => {
        target = response.headers.get('Shell-Response') === 'ok' ? callback : error;
        return readBody(response);
      })
      .then(
        // Outside the failure path on purpose: a throwing page callback is the page's fault and
        // must not make the command run a second time.
        (body) => {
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
