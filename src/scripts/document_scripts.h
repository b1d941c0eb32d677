#pragma once
// The scripts the web view installs in every document, frames included, before the page's own
// scripts run.

#include <string>
#include <string_view>
#include <vector>

namespace shell {

namespace scripts {

// Defines window.ipc, the page's one way to post a text to the shell.
std::string_view message_channel();
// The frame guard, a template around one script.
std::string_view frame_guard();

}  // namespace scripts

// `script` inside the frame guard: it runs in every top-level document and in every frame of
// the shell's origin, and in no other frame.
std::string frame_guarded(std::string_view script);

// In installation order: the message channel, which every frame gets, then each page script
// (page_script_set's output) inside the frame guard.
std::vector<std::string> document_start_scripts(const std::vector<std::string>& page_scripts);

}  // namespace shell
