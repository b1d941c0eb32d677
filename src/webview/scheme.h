#pragma once
// One request to one of the shell's URL schemes and its reply, as the platform layer hands
// them to portable handlers.

#include <atomic>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "base/headers.h"
#include "base/result.h"

namespace shell {

// The largest request body the platform layer hands on; a larger body arrives cut to one byte
// over this size so that handlers can refuse it.
inline constexpr std::size_t kMaxRequestBody = 64 * 1024 * 1024;

// The body of a request as the platform holds it, read only when a handler asks for it: a
// handler that never needs the body never pays for it.
class RequestBody {
 public:
  using Done = std::function<void(Result<Bytes>)>;
  virtual ~RequestBody() = default;
  // Reads the whole body, but never more than `limit` bytes, and calls `done` once with the
  // bytes or with the text of the read error. Reading does not hold the UI thread; `done` runs
  // there, before read() returns when the body was at hand at once.
  virtual void read(std::size_t limit, Done done) = 0;
};

struct SchemeRequest {
  std::string method;
  std::string url;  // scheme form: shell://localhost/... or ipc://localhost/...
  Headers headers;
  // A body already in memory. A platform that reads bodies only on demand leaves it empty and
  // gives `body_source` instead.
  Bytes body;
  std::shared_ptr<RequestBody> body_source;
};

// A reply body made while the platform reads it, so that no whole copy of it is held. The
// platform announces its size before reading and reads it on one thread at a time.
class BodyStream {
 public:
  virtual ~BodyStream() = default;
  // The exact number of bytes the body has.
  virtual std::uint64_t size() const = 0;
  // Writes the next bytes to the start of `out` and gives their count, which is 0 only when
  // `out` is empty or every byte has been given. An error ends the body: the platform fails
  // the load rather than deliver fewer or more bytes than announced.
  virtual Result<std::size_t> read(std::span<std::uint8_t> out) = 0;

  using ReadDone = std::function<void(Result<std::size_t>)>;
  // The same read, its outcome handed to `done`: at once, or later from another thread, with
  // `out` kept valid and no other read made until then. Reads at once unless overridden.
  virtual void read_async(std::span<std::uint8_t> out, ReadDone done) { done(read(out)); }
};

struct SchemeReply {
  int status = 200;
  Headers headers;
  Bytes body;
  // When set, the body comes from here and `body` stays empty.
  std::shared_ptr<BodyStream> body_stream;

  // No reply at all: the request ends as a failed load, and the page's fetch rejects with a
  // network error, seeing no status, header or body. Its status is 0, as for the network
  // errors of fetch.
  static SchemeReply network_error() { return SchemeReply{0, {}, {}, {}}; }
  bool is_network_error() const { return status == 0; }
};

class SchemeReplySink;

// A function object that can finish a request with its reply.
template <class F>
concept ReplyFinisher =
    std::invocable<F&, SchemeReply> && !std::same_as<std::remove_cvref_t<F>, SchemeReplySink>;

// Answers one request once, from any thread. Copies share that one answer: the first call
// delivers it and later calls do nothing. When the last copy goes away unanswered, the request
// ends as a network error, so that no path can leave a request pending, holding its body.
class SchemeReplySink {
 public:
  SchemeReplySink() = default;
  // Implicit, so that a plain function object can be given wherever a sink is wanted.
  template <ReplyFinisher Finish>
  SchemeReplySink(Finish finish) : m_state(std::make_shared<State<Finish>>(std::move(finish))) {}

  void operator()(SchemeReply reply) const {
    if (m_state)
      m_state->answer(std::move(reply));
  }
  explicit operator bool() const { return static_cast<bool>(m_state); }

 private:
  class StateBase {
   public:
    virtual ~StateBase() = default;
    void answer(SchemeReply reply) {
      if (!m_answered.exchange(true))
        finish(std::move(reply));
    }

   protected:
    // Derived destructors call this: the finish function is theirs and gone in this one.
    void end_unanswered() noexcept {
      if (!m_answered.exchange(true))
        finish(SchemeReply::network_error());
    }

   private:
    virtual void finish(SchemeReply reply) = 0;
    std::atomic<bool> m_answered{false};
  };

  template <class Finish>
  class State final : public StateBase {
   public:
    explicit State(Finish finish) : m_finish(std::move(finish)) {}
    ~State() override { end_unanswered(); }

   private:
    void finish(SchemeReply reply) override { m_finish(std::move(reply)); }
    Finish m_finish;
  };

  std::shared_ptr<StateBase> m_state;
};

}  // namespace shell
