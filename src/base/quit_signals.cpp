#include "base/quit_signals.h"

#include <signal.h>

#include <csignal>
#include <initializer_list>

namespace shell {
namespace {

volatile std::sig_atomic_t g_noted = 0;

void on_quit_signal(int) noexcept {
  g_noted = 1;
}

}  // namespace

void note_quit_signals() noexcept {
  struct sigaction action = {};
  action.sa_handler = on_quit_signal;
  sigemptyset(&action.sa_mask);
  // Interrupted system calls resume: start-up code does not expect EINTR.
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP})
    sigaction(signal, &action, nullptr);
}

bool quit_signal_noted() noexcept {
  return g_noted != 0;
}

}  // namespace shell
