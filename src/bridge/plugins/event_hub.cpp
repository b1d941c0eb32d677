#include "bridge/plugins/event_hub.h"

#include <algorithm>
#include <array>
#include <utility>

namespace shell {
namespace {

struct KindName {
  EventTarget::Kind kind;
  std::string_view name;
  bool labelled;
};
constexpr std::array<KindName, 6> kKinds = {{
    {EventTarget::Kind::Any, "Any", false},
    {EventTarget::Kind::AnyLabel, "AnyLabel", true},
    {EventTarget::Kind::App, "App", false},
    {EventTarget::Kind::Window, "Window", true},
    {EventTarget::Kind::Webview, "Webview", true},
    {EventTarget::Kind::WebviewWindow, "WebviewWindow", true},
}};

const KindName& kind_name(EventTarget::Kind kind) {
  return *std::find_if(kKinds.begin(), kKinds.end(),
                       [kind](const KindName& entry) { return entry.kind == kind; });
}

std::string json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool labelled(EventTarget::Kind kind) {
  return kind_name(kind).labelled;
}

// A web-view window is both a window and a web view of the same label.
bool same_place(const EventTarget& a, const EventTarget& b) {
  using Kind = EventTarget::Kind;
  if (a.label != b.label)
    return false;
  if (a.kind == b.kind)
    return true;
  auto window_or_webview = [](Kind kind) { return kind == Kind::Window || kind == Kind::Webview; };
  return (a.kind == Kind::WebviewWindow && window_or_webview(b.kind)) ||
         (b.kind == Kind::WebviewWindow && window_or_webview(a.kind));
}

}  // namespace

Result<EventTarget> parse_event_target(const nlohmann::json& value) {
  if (value.is_string())
    return EventTarget{EventTarget::Kind::AnyLabel, value.get<std::string>()};
  if (!value.is_object())
    return Error{"expected a target object with a `kind`"};
  auto kind = value.find("kind");
  if (kind == value.end() || !kind->is_string())
    return Error{"missing target `kind`"};
  const std::string& name = kind->get_ref<const std::string&>();
  auto entry = std::find_if(kKinds.begin(), kKinds.end(),
                            [&](const KindName& known) { return known.name == name; });
  if (entry == kKinds.end())
    return Error{"unknown target kind `" + name +
                 "`, expected one of Any, AnyLabel, App, Window, Webview, WebviewWindow"};
  EventTarget target{entry->kind, {}};
  if (entry->labelled) {
    auto label = value.find("label");
    if (label == value.end() || !label->is_string())
      return Error{"target kind `" + name + "` needs a text `label`"};
    target.label = label->get<std::string>();
  }
  return target;
}

nlohmann::json event_target_json(const EventTarget& target) {
  const KindName& entry = kind_name(target.kind);
  nlohmann::json json = {{"kind", entry.name}};
  if (entry.labelled)
    json["label"] = target.label;
  return json;
}

bool target_matches(const EventTarget& listener, const EventTarget& event) {
  using Kind = EventTarget::Kind;
  if (listener.kind == Kind::Any || event.kind == Kind::Any)
    return true;
  if (listener.kind == Kind::AnyLabel)
    return labelled(event.kind) && event.label == listener.label;
  if (event.kind == Kind::AnyLabel)
    return labelled(listener.kind) && listener.label == event.label;
  if (listener.kind == Kind::App || event.kind == Kind::App)
    return listener.kind == event.kind;
  return same_place(listener, event);
}

Result<void> check_event_name(std::string_view name) {
  auto allowed = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
  };
  if (name.empty() || !std::all_of(name.begin(), name.end(), allowed))
    return Error{"Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`."};
  return {};
}

std::string listen_script(std::string_view event, std::uint32_t event_id, const EventTarget& target,
                          std::uint32_t handler_id) {
  // Both registry levels are prototype-less and read-only, so page code can neither replace
  // them nor reach them through Object.prototype; records stay configurable so that a page
  // reload is not needed to drop one.
  nlohmann::json record = {{"target", event_target_json(target)}, {"handlerId", handler_id}};
  std::string script =
      "(function () {\n"
      "  const registryName = '__internal_unstable_listeners_object_id__';\n"
      "  if (!Object.prototype.hasOwnProperty.call(window, registryName))\n"
      "    Object.defineProperty(window, registryName, { value: Object.create(null) });\n"
      "  const registry = window[registryName];\n"
      "  const event = ";
  script += json_text(std::string(event));
  script +=
      ";\n"
      "  if (!(event in registry))\n"
      "    Object.defineProperty(registry, event, { value: Object.create(null) });\n"
      "  Object.defineProperty(registry[event], ";
  script += std::to_string(event_id);
  script += ", { value: ";
  script += json_text(record);
  script +=
      ", configurable: true });\n"
      "})();";
  return script;
}

std::string dispatch_script(std::string_view event, const nlohmann::json& payload,
                            const std::vector<std::uint32_t>& event_ids) {
  nlohmann::json data = {{"event", std::string(event)}, {"payload", payload}};
  std::string script =
      "(function () {\n"
      "  const dispatch = window['__internal_unstable_listeners_function_id__'];\n"
      "  if (typeof dispatch === 'function') dispatch(";
  script += json_text(data);
  script += ", ";
  script += json_text(event_ids);
  script += ");\n})();";
  return script;
}

std::uint32_t EventHub::listen(WebviewHandle& webview, std::string event, EventTarget target,
                               std::uint32_t handler_id) {
  std::uint32_t id;
  {
    std::lock_guard lock(m_mutex);
    id = m_next_id++;
    m_listeners.push_back({id, event, target, &webview});
  }
  webview.eval(listen_script(event, id, target, handler_id));
  return id;
}

void EventHub::unlisten(std::string_view event, std::uint32_t event_id) {
  std::lock_guard lock(m_mutex);
  std::erase_if(m_listeners, [&](const Listener& listener) {
    return listener.id == event_id && listener.event == event;
  });
}

void EventHub::forget_webview(const WebviewHandle& webview) {
  std::lock_guard lock(m_mutex);
  std::erase_if(m_listeners,
                [&](const Listener& listener) { return listener.webview == &webview; });
}

void EventHub::emit(std::string_view event, const nlohmann::json& payload) {
  deliver(event, payload, nullptr);
}

void EventHub::emit_to(const EventTarget& target, std::string_view event,
                       const nlohmann::json& payload) {
  deliver(event, payload, &target);
}

void EventHub::emit_event(WebviewHandle& webview, std::string_view name,
                          const nlohmann::json& payload) {
  EventTarget window{EventTarget::Kind::Window, webview.window_label()};
  deliver(name, payload, &window);
}

void EventHub::deliver(std::string_view event, const nlohmann::json& payload,
                       const EventTarget* target) {
  // One script per web view, in the order the web views first registered; scripts run
  // outside the lock because eval may carry work to another thread.
  std::vector<std::pair<WebviewHandle*, std::vector<std::uint32_t>>> batches;
  {
    std::lock_guard lock(m_mutex);
    for (const Listener& listener : m_listeners) {
      if (listener.event != event || (target && !target_matches(listener.target, *target)))
        continue;
      auto batch = std::find_if(batches.begin(), batches.end(),
                                [&](const auto& entry) { return entry.first == listener.webview; });
      if (batch == batches.end())
        batch = batches.insert(batches.end(), {listener.webview, {}});
      batch->second.push_back(listener.id);
    }
  }
  for (auto& [webview, ids] : batches)
    webview->eval(dispatch_script(event, payload, ids));
}

}  // namespace shell
