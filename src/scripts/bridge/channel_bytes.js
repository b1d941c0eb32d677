// A bytes body sent inline, from its JSON array of numbers 0 to 255. An expression; only the
// line below is sent.
new Uint8Array(__RAW_bytes__).buffer
