#pragma once
// Page events: the table of listeners that pages registered, and delivery of events to them
// through each page's dispatch function. Shared by the event plugin and the platform layer,
// which emits window events (file drops) through it.

#include <cstdint>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/result.h"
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

// One listener as the page's registry records it.
struct ListenerRecord {
  std::string event;
  std::uint32_t event_id = 0;
  std::uint32_t handler_id = 0;
  EventTarget target;
};

// The script that adds listener records to a page's registry, making the registry and each
// event's entry first when they are missing.
std::string listen_records_script(const std::vector<ListenerRecord>& records);
// The script that hands one event to a page's dispatch function for the given listener ids.
std::string dispatch_script(std::string_view event, const nlohmann::json& payload,
                            const std::vector<std::uint32_t>& event_ids);

// Safe to use from any thread. Web views handed to it must outlive it (the platform's
// handles live until the process ends), and it must outlive the work it defers to them.
class EventHub {
 public:
  // Called with the event id once the listener's record is on its way to the page.
  using Added = std::function<void(std::uint32_t event_id)>;

  // Records the listener and returns its event id. The page's record is added by one script
  // for all the listeners a web view starts in one turn of its UI loop; `added` runs after
  // that script is handed to the web view, and always before any event reaches the listener.
  std::uint32_t listen(WebviewHandle& webview, std::string event, EventTarget target,
                       std::uint32_t handler_id, Added added = {});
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
    EventTarget target;
    WebviewHandle* webview;
  };
  struct PendingRecords {
    WebviewHandle* webview;
    std::vector<ListenerRecord> records;
    std::vector<Added> added;
  };
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const noexcept {
      return std::hash<std::string_view>{}(name);
    }
  };

  void deliver(std::string_view event, const nlohmann::json& payload, const EventTarget* target);
  // Takes the web view's records that no script has added yet; call with the lock held.
  std::optional<PendingRecords> take_pending(const WebviewHandle* webview);
  static void add_records(PendingRecords pending);

  std::mutex m_mutex;
  std::uint32_t m_next_id = 1;
  // By event name, so that an event touches only its own listeners. Each list keeps the order
  // in which the listeners started.
  std::unordered_map<std::string, std::vector<Listener>, NameHash, std::equal_to<>> m_listeners;
  // Per web view, in the order they first had one waiting.
  std::vector<PendingRecords> m_pending;
};

}  // namespace shell
