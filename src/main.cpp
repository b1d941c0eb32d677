/*
 * Sets up signals, terminate handling and thread name, runs the application, then flushes output.
 */
#include <cstdio>

#include "base/fatal.h"
#include "base/quit_signals.h"
#include "lib/startup.h"

int main() {
  shell::note_quit_signals();
  shell::install_terminate_handler();
  shell::set_current_thread_name("main", shell::KernelThreadName::Keep);
  shell::run();
  std::fflush(stdout);
  return 0;
}
