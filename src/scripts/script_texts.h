#pragma once
// Page script texts, embedded at build time from the files in bridge/. Templates keep their
// placeholders; page_scripts.cpp fills them.

#include <string_view>

namespace shell::scripts {

std::string_view marker();
std::string_view bridge_transport();
// A function expression: the payload serialiser placed into the bridge transport.
std::string_view process_ipc_message();
std::string_view metadata();

// The core group: a wrapper and the five parts it runs in order.
std::string_view core_wrapper();
std::string_view freeze_prototype();
std::string_view pattern();
std::string_view ipc();
std::string_view core();
std::string_view event_initialization();

// Plugin scripts (function bodies; the set wraps each in a function).
std::string_view path_plugin();
std::string_view event_plugin();
// A function expression: `unregisterListener` of the event plugin.
std::string_view unregister_listener();
// Templates the event hub fills: adding listener records, and delivering one event.
std::string_view listen_records();
std::string_view dispatch_event();
std::string_view drag_region();
std::string_view devtools_hotkey();

// Templates of the scripts made per message: a callback call, an indexed channel's message
// and end records, bytes as a buffer, and the fetch of a queued body.
std::string_view channel_callback();
std::string_view channel_message();
std::string_view channel_end();
std::string_view channel_bytes();
std::string_view channel_fetch();
// A refused posted message's report on the page's console.
std::string_view console_error();

// The global API bundle that defines __SHELL__.
std::string_view global_api();

}  // namespace shell::scripts
