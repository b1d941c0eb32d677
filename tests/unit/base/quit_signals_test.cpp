#include "base/quit_signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace shell {
namespace {

// During start-up each quit signal is noted and the process carries on, to end normally
// once the event loop can act on it.
TEST(quit_signals_test, a_quit_signal_during_start_up_is_noted_instead_of_ending_the_process) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    EXPECT_EXIT(
        {
          note_quit_signals();
          if (quit_signal_noted())
            std::_Exit(2);
          std::raise(signal);
          std::_Exit(quit_signal_noted() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << strsignal(signal);
  }
}

}  // namespace
}  // namespace shell
