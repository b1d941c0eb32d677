/*
 * Keeps each web view's page listeners by event name and turns registrations and emitted events
 * into scripts run in the pages. listen stores a listener at once and queues its page record per
 * web view; one deferred task per web view then evaluates a single script for all the queued
 * records and answers each caller. deliver collects the matching listener ids per web view under
 * the mutex, flushes records still queued for that web view first, and runs the dispatch scripts
 * outside the lock. Target kinds are parsed, written and matched through one table.
 */
#include "bridge/plugins/event_hub.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/json_expression.h"
#include "base/json_text.h"
#include "scripts/page_scripts.h"
#include "scripts/script_texts.h"

namespace shell {
namespace {

struct KindName {
  EventTarget::Kind kind;
  std::string_view name;
  bool labelled;
};
// The text name pages use for each kind and whether it carries a label; parsing, writing and
// matching all read this table.
constexpr std::array<KindName, 6> kKinds = {{
    {EventTarget::Kind::Any, "Any", false},
    {EventTarget::Kind::AnyLabel, "AnyLabel", true},
    {EventTarget::Kind::App, "App", false},
    {EventTarget::Kind::Window, "Window", true},
    {EventTarget::Kind::Webview, "Webview", true},
    {EventTarget::Kind::WebviewWindow, "WebviewWindow", true},
}};

// The search result is dereferenced unchecked, so every Kind value needs a row in kKinds.
const KindName& kind_name(EventTarget::Kind kind) {
  return *std::find_if(kKinds.begin(), kKinds.end(),
                       [kind](const KindName& entry) { return entry.kind == kind; });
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
  // For example a Window "main" listener and a WebviewWindow "main" event match, but Window "main"
  // and Webview "main" do not.
  auto window_or_webview = [](Kind kind) { return kind == Kind::Window || kind == Kind::Webview; };
  return (a.kind == Kind::WebviewWindow && window_or_webview(b.kind)) ||
         (b.kind == Kind::WebviewWindow && window_or_webview(a.kind));
}

}  // namespace

Result<EventTarget> parse_event_target(const nlohmann::json& value) {
  // A bare string is read as AnyLabel with that text as its label.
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
  // Only labelled kinds read `label`; an unlabelled kind ignores one, so
  // {"kind":"App","label":"x"} gives App with an empty label.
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
  // The label is written only for labelled kinds, so writing then parsing gives back the same
  // target.
  if (entry.labelled)
    json["label"] = target.label;
  return json;
}

// The checks run from widest to narrowest: Any on either side hears everything; AnyLabel matches
// any labelled kind with the same label but never App; App matches only App; the rest compare
// places. For example an AnyLabel "main" listener hears an event sent to Window "main" but not one
// sent to App.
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
  // Only these ASCII characters pass; any byte outside them, including every non-ASCII byte,
  // refuses the name.
  auto allowed = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
  };
  if (name.empty() || !std::all_of(name.begin(), name.end(), allowed))
    return Error{"Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`."};
  return {};
}

std::string listen_records_script(const std::vector<ListenerRecord>& records) {
  // Each record is a positional array of event, event id, handler id and target object, so this
  // order is part of what the page script reads.
  nlohmann::json list = nlohmann::json::array();
  for (const ListenerRecord& record : records)
    list.push_back(
        {record.event, record.event_id, record.handler_id, event_target_json(record.target)});
  return fill_template(scripts::listen_records(),
                       {TemplateValue::raw("__RAW_records__", json_text(list))});
}

std::string dispatch_script(std::string_view event, const nlohmann::json& payload,
                            const std::vector<std::uint32_t>& event_ids) {
  // The event data is assembled as JSON text, the name as a JSON string and the payload serialized
  // after it.
  std::string data = "{\"event\":";
  data += json_string_text(event);
  data += ",\"payload\":";
  data += json_text(payload);
  data += '}';
  // An object literal is the fast form; a text that could hold a member named "__proto__"
  // goes through JSON.parse, which keeps it an own member, as the page sent it.
  TemplateValue data_value = TemplateValue::raw("__RAW_event_data__", json_value_expression(data));
  // The ids go in first: a value is not searched for the placeholders after it.
  return fill_template(
      scripts::dispatch_event(),
      {TemplateValue::raw("__RAW_event_ids__", json_text(event_ids)), std::move(data_value)});
}

std::uint32_t EventHub::listen(WebviewHandle& webview, std::string event, EventTarget target,
                               std::uint32_t handler_id, Added added) {
  std::uint32_t id;
  bool first_waiting;
  {
    std::lock_guard lock(m_mutex);
    // Ids start at 1 and count up across every event and web view, so an id alone names one
    // listener.
    id = m_next_id++;
    // The listener is live at once, so an event emitted before its record reaches the page still
    // finds it; deliver then flushes the queued record first.
    m_listeners[event].push_back({id, target, &webview});
    auto pending =
        std::find_if(m_pending.begin(), m_pending.end(),
                     [&](const PendingRecords& entry) { return entry.webview == &webview; });
    // Only the first listen of a web view since its queue was last taken schedules the deferred
    // task; later ones join that queue.
    first_waiting = pending == m_pending.end();
    if (first_waiting)
      pending = m_pending.insert(m_pending.end(), {&webview, {}, {}});
    pending->records.push_back({std::move(event), id, handler_id, std::move(target)});
    pending->added.push_back(std::move(added));
  }
  // Listeners started in one turn (a page that listens many times at once) share one script.
  if (first_waiting)
    webview.defer([this, &webview] {
      std::optional<PendingRecords> pending;
      {
        std::lock_guard lock(m_mutex);
        pending = take_pending(&webview);
      }
      if (pending)
        add_records(std::move(*pending));
    });
  return id;
}

std::optional<EventHub::PendingRecords> EventHub::take_pending(const WebviewHandle* webview) {
  auto pending = std::find_if(m_pending.begin(), m_pending.end(), [&](const PendingRecords& entry) {
    return entry.webview == webview;
  });
  if (pending == m_pending.end())
    return std::nullopt;
  // Moved out before the erase, since the erase invalidates the element.
  PendingRecords taken = std::move(*pending);
  m_pending.erase(pending);
  return taken;
}

// One script adds every record, then each callback runs in record order with its event id; listen
// pushes records and callbacks together, so the two lists line up by index. Callers release the
// mutex before calling it.
void EventHub::add_records(PendingRecords pending) {
  pending.webview->eval(listen_records_script(pending.records));
  for (std::size_t i = 0; i < pending.records.size(); ++i)
    if (pending.added[i])
      pending.added[i](pending.records[i].event_id);
}

// An unknown event or id does nothing, and a name whose list becomes empty is removed from the
// map.
void EventHub::unlisten(std::string_view event, std::uint32_t event_id) {
  std::lock_guard lock(m_mutex);
  auto listeners = m_listeners.find(event);
  if (listeners == m_listeners.end())
    return;
  std::erase_if(listeners->second,
                [&](const Listener& listener) { return listener.id == event_id; });
  if (listeners->second.empty())
    m_listeners.erase(listeners);
}

void EventHub::forget_webview(const WebviewHandle& webview) {
  std::optional<PendingRecords> pending;
  {
    std::lock_guard lock(m_mutex);
    for (auto entry = m_listeners.begin(); entry != m_listeners.end();) {
      std::erase_if(entry->second,
                    [&](const Listener& listener) { return listener.webview == &webview; });
      // erase returns the next entry, so the loop advances only when it keeps the current one.
      entry = entry->second.empty() ? m_listeners.erase(entry) : std::next(entry);
    }
    pending = take_pending(&webview);
  }
  // The records were for the document that is gone: none is added to the new one, but every
  // call is still answered.
  if (pending)
    for (std::size_t i = 0; i < pending->records.size(); ++i)
      if (pending->added[i])
        pending->added[i](pending->records[i].event_id);
}

void EventHub::emit(std::string_view event, const nlohmann::json& payload) {
  // A null target skips matching, so every listener of the event hears it.
  deliver(event, payload, nullptr);
}

void EventHub::emit_to(const EventTarget& target, std::string_view event,
                       const nlohmann::json& payload) {
  deliver(event, payload, &target);
}

void EventHub::emit_event(WebviewHandle& webview, std::string_view name,
                          const nlohmann::json& payload) {
  // Aimed at a Window with the web view's window label; Any, AnyLabel, Window and WebviewWindow
  // listeners with that label hear it, while Webview and App listeners do not.
  EventTarget window{EventTarget::Kind::Window, webview.window_label()};
  deliver(name, payload, &window);
}

void EventHub::deliver(std::string_view event, const nlohmann::json& payload,
                       const EventTarget* target) {
  // One script per web view, in the order the web views first registered; scripts run
  // outside the lock because eval may carry work to another thread. Records still waiting for
  // their script go first, so that the page knows every listener the event is aimed at.
  struct Batch {
    WebviewHandle* webview;
    std::vector<std::uint32_t> ids;
    std::optional<PendingRecords> pending;
  };
  std::vector<Batch> batches;
  {
    std::lock_guard lock(m_mutex);
    // With no listeners nothing is taken, so any queued records wait for their own deferred task.
    auto listeners = m_listeners.find(event);
    if (listeners == m_listeners.end())
      return;
    for (const Listener& listener : listeners->second) {
      if (target && !target_matches(listener.target, *target))
        continue;
      auto batch = std::find_if(batches.begin(), batches.end(), [&](const Batch& entry) {
        return entry.webview == listener.webview;
      });
      if (batch == batches.end())
        batch =
            batches.insert(batches.end(), {listener.webview, {}, take_pending(listener.webview)});
      batch->ids.push_back(listener.id);
    }
  }
  for (Batch& batch : batches) {
    if (batch.pending)
      add_records(std::move(*batch.pending));
    // Records go in before the dispatch, so the page knows each id the dispatch names.
    batch.webview->eval(dispatch_script(event, payload, batch.ids));
  }
}

}  // namespace shell
