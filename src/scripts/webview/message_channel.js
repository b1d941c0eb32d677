// Every document gets window.ipc first. Its postMessage hands a text to the native side
// through the handler and function as they were before any page script ran: the texts carry
// the invoke key, and page code must not be able to put itself in their way.
Object.defineProperty(window, 'ipc', {
  value: Object.freeze({
    postMessage: ((apply, handler, post) => (s) => apply(post, handler, [s]))(
      Reflect.apply,
      window.webkit.messageHandlers.ipc,
      window.webkit.messageHandlers.ipc.postMessage,
    ),
  }),
});
