// Hands one value to a page callback: the answer of a posted message, or a channel record.
// Made for every message the shell sends a page; only the line below is sent, without these
// comments.
window.__SHELL_INTERNALS__.runCallback(__RAW_callback_id__, __RAW_argument__)
