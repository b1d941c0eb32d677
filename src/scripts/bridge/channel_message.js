// A message of an indexed channel: the page's channel hands messages on in index order.
// An expression; only the line below is sent.
{ message: __RAW_message__, index: __RAW_index__ }
