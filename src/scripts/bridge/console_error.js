// Tells the page's console why a message it posted was refused (__RAW_message__ is a JSON
// string). Only the line below is sent.
console.error(__RAW_message__)
