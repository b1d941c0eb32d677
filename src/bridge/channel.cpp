/*
 * Sends values to a page-side channel. A small body is evaluated inline as a script; a larger one
 * is parked in ChannelDataIpcQueue under a fresh data id, and the page is told to fetch it, which
 * the channel plugin answers by taking that entry out. Indexed channels number each message and,
 * unless moved from, send an end script from their destructor. Data ids come from one process-wide
 * atomic counter shared by every queue.
 */
#include "bridge/channel.h"

#include <utility>

#include "base/json_expression.h"
#include "base/json_text.h"
#include "base/text.h"
#include "bridge/request_checks.h"
#include "webview/webview.h"

namespace shell {
namespace {

// The counter wraps past the u32 maximum back to 0, and push uses insert_or_assign, so a reused id
// replaces any entry still waiting under it.
std::atomic<std::uint32_t> g_next_data_id{0};

bool fits_inline(const ChannelBody& body) {
  if (const auto* bytes = std::get_if<BytesReply>(&body))
    return bytes->bytes.size() <= kMaxInlineBytes;
  return std::get<JsonReply>(body).text.size() <= kMaxInlineJson;
}

class ChannelPlugin final : public Plugin {
 public:
  explicit ChannelPlugin(ChannelDataIpcQueue& queue) : m_queue(queue) {}

  std::string_view name() const override { return kChannelPluginName; }
  // Fetch may run on a worker for a large call; the queue's mutex covers a take racing a push.
  CommandThread command_thread(std::string_view) const override { return CommandThread::Any; }

  bool handle_command(Invocation& invocation) override {
    if (invocation.command != "fetch")
      return false;
    auto header = invocation.headers.get(kChannelIdHeader);
    std::optional<std::uint32_t> id;
    // A header that is not printable, or not u32 decimal, leaves id empty and is refused like an
    // absent one.
    if (header && is_printable_header(*header))
      id = parse_u32_decimal(*header);
    if (!id) {
      reject(*invocation.responder, "missing channel id header");
      return true;
    }
    // take removes the entry, so a second fetch of the same id gets "data not found".
    auto body = m_queue.take(*id);
    if (!body) {
      reject(*invocation.responder, "data not found");
      return true;
    }
    std::visit([&](auto&& reply) { invocation.responder->respond(std::move(reply)); },
               std::move(*body));
    return true;
  }

 private:
  ChannelDataIpcQueue& m_queue;
};

}  // namespace

std::uint32_t next_channel_data_id() {
  // Relaxed order is enough because the id only needs to be unique; the body itself is published
  // under the queue's mutex.
  return g_next_data_id.fetch_add(1, std::memory_order_relaxed);
}

void set_next_channel_data_id_for_testing(std::uint32_t id) {
  g_next_data_id.store(id);
}

std::uint32_t ChannelDataIpcQueue::push(ChannelBody body) {
  std::uint32_t id = next_channel_data_id();
  std::lock_guard lock(m_mutex);
  m_entries.insert_or_assign(id, std::move(body));
  return id;
}

std::optional<ChannelBody> ChannelDataIpcQueue::take(std::uint32_t id) {
  std::lock_guard lock(m_mutex);
  auto found = m_entries.find(id);
  if (found == m_entries.end())
    return std::nullopt;
  ChannelBody body = std::move(found->second);
  m_entries.erase(found);
  return body;
}

std::size_t ChannelDataIpcQueue::size() const {
  std::lock_guard lock(m_mutex);
  return m_entries.size();
}

Channel::Channel(WebviewHandle& webview, ChannelDataIpcQueue& queue, std::uint32_t id, Kind kind)
    : m_webview(&webview), m_queue(&queue), m_id(id), m_kind(kind) {}

Channel::Channel(Channel&& other) noexcept
    : m_webview(other.m_webview),
      m_queue(other.m_queue),
      m_id(other.m_id),
      m_kind(other.m_kind),
      m_index(other.m_index.load()),
      m_released(other.m_released) {
  // Marking the source released keeps its destructor from sending a second end script.
  other.m_released = true;
}

Channel::~Channel() {
  if (m_released || m_kind != Kind::Indexed)
    return;
  // m_index counts the messages sent, so after three sends the end script carries 3.
  m_webview->eval(channel_end_script(m_id, m_index.load()));
}

Result<Channel> Channel::from_arg(const nlohmann::json& value, WebviewHandle& webview,
                                  ChannelDataIpcQueue& queue) {
  // A non-string value is read from its JSON text: the number 5 gives "5", which lacks the prefix
  // and is refused.
  Result<std::uint32_t> id = value.is_string()
                                 ? parse_channel_id(value.get_ref<const std::string&>())
                                 : parse_channel_id(json_text(value));
  if (!id)
    return Error{id.error()};
  return Channel(webview, queue, *id, Kind::Indexed);
}

void Channel::send(ChannelBody body) {
  std::optional<std::uint32_t> index;
  // fetch_add gives each send its own index even across threads: the first is 0, the next 1.
  if (m_kind == Kind::Indexed)
    index = m_index.fetch_add(1);
  if (fits_inline(body)) {
    if (const auto* bytes = std::get_if<BytesReply>(&body))
      m_webview->eval(channel_message_script(m_id, bytes_buffer_expression(bytes->bytes), index));
    else
      m_webview->eval(channel_message_script(
          m_id, json_value_expression(std::get<JsonReply>(body).text), index));
    return;
  }
  std::uint32_t data_id = m_queue->push(std::move(body));
  m_webview->eval(channel_fetch_script(m_id, data_id, index));
}

Result<std::uint32_t> parse_channel_id(std::string_view value) {
  if (value.starts_with(kChannelPrefix)) {
    if (auto id = parse_u32_digits(value.substr(kChannelPrefix.size())))
      return *id;
  }
  std::string text = "invalid channel value `";
  text.append(value)
      .append("`, expected a string in the `")
      .append(kChannelPrefix)
      .append("ID` format");
  return Error{std::move(text)};
}

std::unique_ptr<Plugin> make_channel_plugin(ChannelDataIpcQueue& queue) {
  return std::make_unique<ChannelPlugin>(queue);
}

}  // namespace shell
