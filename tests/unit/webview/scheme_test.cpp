/*
 * Tests that a SchemeReplySink answers a request at most once, however many copies exist. When the
 * last copy is dropped without answering, the platform gets a network error with no headers or
 * body. An empty sink tests false, and calling it must be harmless.
 */
#include "webview/scheme.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

namespace shell {
namespace {

// Records what reached the platform for one request.
struct Finished {
  std::vector<SchemeReply> replies;
};

SchemeReplySink sink_into(Finished& finished) {
  return [&finished](SchemeReply reply) { finished.replies.push_back(std::move(reply)); };
}

TEST(SchemeReplySinkTest, TheFirstAnswerOfAnyCopyIsTheOnlyOne) {
  Finished finished;
  {
    SchemeReplySink sink = sink_into(finished);
    SchemeReplySink copy = sink;
    SchemeReply first;
    first.status = 201;
    // The copy answers first with status 201, so the original's later default reply is dropped.
    copy(std::move(first));
    sink(SchemeReply{});
  }
  ASSERT_EQ(finished.replies.size(), 1u);
  EXPECT_EQ(finished.replies[0].status, 201);
}

TEST(SchemeReplySinkTest, TheLastCopyDroppedUnansweredEndsTheRequestAsANetworkError) {
  Finished finished;
  std::optional<SchemeReplySink> kept;
  {
    SchemeReplySink sink = sink_into(finished);
    kept = sink;
  }
  EXPECT_TRUE(finished.replies.empty()) << "a copy still holds the request";
  // The last live copy is moved into another thread and dropped there. The single answer checked
  // below must come out of that drop and the reset together.
  std::thread([moved = std::move(*kept)] {}).join();
  kept.reset();
  ASSERT_EQ(finished.replies.size(), 1u);
  EXPECT_TRUE(finished.replies[0].is_network_error());
  EXPECT_TRUE(finished.replies[0].headers.empty());
  EXPECT_TRUE(finished.replies[0].body.empty());
}

TEST(SchemeReplySinkTest, AnEmptySinkAnswersNothing) {
  SchemeReplySink sink;
  EXPECT_FALSE(sink);
  sink(SchemeReply{});
}

}  // namespace
}  // namespace shell
