// The last record of an indexed channel: the page forgets the channel once every message
// before this index has arrived. An expression; only the line below is sent.
{ end: true, index: __RAW_index__ }
