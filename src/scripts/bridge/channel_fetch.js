// A body too large to send inline: the page fetches it by its data id, once, and hands the
// response to the callback (__RAW_then__ is the argument, in terms of `response`). Only the
// line below is sent.
window.__SHELL_INTERNALS__.invoke('__RAW_fetch_command__', null, { headers: { '__RAW_id_header__': '__RAW_data_id__' } }).then((response) => window.__SHELL_INTERNALS__.runCallback(__RAW_callback_id__, __RAW_then__)).catch(console.error)
