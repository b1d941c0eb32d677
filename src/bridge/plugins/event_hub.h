#pragma once
// Page events: the table of listeners that pages registered, and delivery of events to them
// through each page's dispatch function. Shared by the event plugin and the platform layer,
// which emits window events (file drops) through it.

#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"
#include "webview/webview.h"

namespace shell {

// Whom a listener wants to hear from, or whom an event is for.
struct EventTarget {
  enum class Kind { Any, AnyLabel, App, Window, Webview, WebviewWindow };
  Kind kind = Kind::Any;
  std::string label;  // for AnyLabel, Window, Webview and WebviewWindow
  friend bool operator==(const EventTarget&, const EventTarget&) = default;
};

// {"kind": "Any" | "App"} or {"kind": "AnyLabel" | "Window" | "Webview" | "WebviewWindow",
// "label": text}; a bare text stands for {"kind": "AnyLabel", "label": text}. The error is the
// reason alone, for the argument reader's wording.
Result<EventTarget> parse_event_target(const nlohmann::json& value);
nlohmann::json event_target_json(const EventTarget& target);
// Whether a listener registered for `listener` hears an event sent to `event`.
bool target_matches(const EventTarget& listener, const EventTarget& event);

// Event names go into page scripts and registry keys, so they are kept to a safe alphabet.
Result<void> check_event_name(std::string_view name);

// The script that adds one listener record to a page's registry, making the registry and the
// event's entry first when they are missing.
std::string listen_script(std::string_view event, std::uint32_t event_id, const EventTarget& target,
                          std::uint32_t handler_id);
// The script that hands one event to a page's dispatch function for the given listener ids.
std::string dispatch_script(std::string_view event, const nlohmann::json& payload,
                            const std::vector<std::uint32_t>& event_ids);

// Safe to use from any thread. Web views handed to it must outlive it (the platform's
// handles live until the process ends).
class EventHub {
 public:
  // Records the listener, adds its record to the page and returns its event id.
  std::uint32_t listen(WebviewHandle& webview, std::string event, EventTarget target,
                       std::uint32_t handler_id);
  // Forgets the listener; an unknown id is not an error, as the page may ask twice.
  void unlisten(std::string_view event, std::uint32_t event_id);
  // Forgets every listener of the web view: its new document has none of their records.
  void forget_webview(const WebviewHandle& webview);

  // To every listener of the event.
  void emit(std::string_view event, const nlohmann::json& payload);
  // To the listeners whose target matches.
  void emit_to(const EventTarget& target, std::string_view event, const nlohmann::json& payload);
  // A window event of the window that holds `webview`, from native code.
  void emit_event(WebviewHandle& webview, std::string_view name, const nlohmann::json& payload);

 private:
  struct Listener {
    std::uint32_t id;
    std::string event;
    EventTarget target;
    WebviewHandle* webview;
  };
  void deliver(std::string_view event, const nlohmann::json& payload, const EventTarget* target);

  std::mutex m_mutex;
  std::uint32_t m_next_id = 1;
  std::vector<Listener> m_listeners;
};

}  // namespace shell
