#include "gtk/posted_text.h"

#include <algorithm>
#include <utility>

#include "gtk/glib_ptr.h"

namespace shell::gtk {
namespace {

// UTF-16 units converted in one turn of the event loop: a few milliseconds of work.
constexpr double kSliceUnits = 1024 * 1024;
// Room after the text that a fast JSON parser may read, so that it parses the text in place.
constexpr std::size_t kParserPadding = 64;

GObjectPtr<JSCValue> adopt(JSCValue* value) {
  return GObjectPtr<JSCValue>::adopt(value);
}

// `String.prototype[name]` of the value's context: the builtins of WebKit's own script
// context in this process, which no page can reach or change.
GObjectPtr<JSCValue> string_method(JSCContext* context, const char* name) {
  auto string = adopt(jsc_context_get_value(context, "String"));
  auto prototype = adopt(jsc_value_object_get_property(string.get(), "prototype"));
  return adopt(jsc_value_object_get_property(prototype.get(), name));
}

// `method.call(text, ...arguments)`.
GObjectPtr<JSCValue> call_on(JSCValue* method, JSCValue* text, double first, double second) {
  return adopt(jsc_value_object_invoke_method(method, "call", JSC_TYPE_VALUE, text, G_TYPE_DOUBLE,
                                              first, G_TYPE_DOUBLE, second, G_TYPE_NONE));
}

// The text's length in UTF-16 units, which the conversion to UTF-8 never makes shorter.
double text_length(JSCValue* text) {
  JSCContext* context = jsc_value_get_context(text);
  auto object = adopt(jsc_context_get_value(context, "Object"));
  auto boxed = adopt(jsc_value_function_call(object.get(), JSC_TYPE_VALUE, text, G_TYPE_NONE));
  auto length = adopt(jsc_value_object_get_property(boxed.get(), "length"));
  return jsc_value_to_double(length.get());
}

void append_utf8(JSCValue* text, std::string& out) {
  GBytesPtr bytes(jsc_value_to_string_as_bytes(text));
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  out.append(data, size);
}

}  // namespace

struct PostedTextReader::Conversion {
  Pending posted;
  double length = 0;
  double done = 0;
  GObjectPtr<JSCValue> substring;
  GObjectPtr<JSCValue> char_code_at;
  std::string text;
};

PostedTextReader::PostedTextReader(std::size_t limit, Deliver deliver, Oversized oversized)
    : m_limit(limit), m_deliver(std::move(deliver)), m_oversized(std::move(oversized)) {}

PostedTextReader::~PostedTextReader() = default;

void PostedTextReader::post(JSCValue* value, std::string source_url) {
  if (!jsc_value_is_string(value))
    return;
  g_object_ref(value);
  m_pending.push_back({adopt(value), std::move(source_url)});
  if (!m_current)
    start_next();
}

void PostedTextReader::start_next() {
  while (!m_current && !m_pending.empty()) {
    Pending posted = std::move(m_pending.front());
    m_pending.pop_front();
    JSCValue* value = posted.value.get();
    double length = text_length(value);
    if (length > static_cast<double>(m_limit)) {
      // At least one byte per unit: too long, whatever it holds, so it is never converted.
      m_oversized();
      continue;
    }
    if (length <= kSliceUnits) {
      std::string text;
      text.reserve(static_cast<std::size_t>(length) + kParserPadding);
      append_utf8(value, text);
      if (text.size() > m_limit)
        m_oversized();
      else
        m_deliver(std::move(text), std::move(posted.source_url));
      continue;
    }
    JSCContext* context = jsc_value_get_context(value);
    m_current = std::make_unique<Conversion>();
    m_current->length = length;
    m_current->substring = string_method(context, "substring");
    m_current->char_code_at = string_method(context, "charCodeAt");
    m_current->text.reserve(static_cast<std::size_t>(length) + kParserPadding);
    m_current->posted = std::move(posted);
    // Slices wait for the page's own calls, input and drawing: a long posted text is most
    // often a page's attempt to hold the window up.
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, on_idle, this, nullptr);
  }
}

bool PostedTextReader::convert_slice() {
  Conversion& current = *m_current;
  JSCValue* value = current.posted.value.get();
  double end = std::min(current.done + kSliceUnits, current.length);
  if (end < current.length) {
    // A slice never ends between the two halves of a surrogate pair, which would turn each
    // half into U+FFFD.
    auto code = call_on(current.char_code_at.get(), value, end - 1, 0);
    double unit = jsc_value_to_double(code.get());
    if (unit >= 0xD800 && unit <= 0xDBFF)
      end -= 1;
  }
  auto slice = call_on(current.substring.get(), value, current.done, end);
  append_utf8(slice.get(), current.text);
  current.done = end;
  if (current.text.size() > m_limit) {
    m_current.reset();
    m_oversized();
    return false;
  }
  if (current.done < current.length)
    return true;
  std::string text = std::move(current.text);
  std::string source_url = std::move(current.posted.source_url);
  m_current.reset();
  m_deliver(std::move(text), std::move(source_url));
  return false;
}

gboolean PostedTextReader::on_idle(gpointer data) noexcept {
  auto* reader = static_cast<PostedTextReader*>(data);
  if (reader->convert_slice())
    return G_SOURCE_CONTINUE;
  reader->start_next();
  return G_SOURCE_REMOVE;
}

}  // namespace shell::gtk
