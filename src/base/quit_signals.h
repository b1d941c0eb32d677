#pragma once
// SIGTERM, SIGINT and SIGHUP end the program normally, with exit code 0. The event loop
// takes them over once it is set up; until then a signal is only noted, so that one arriving
// during start-up cannot end the process with the signal's default action.

namespace shell {

// Installs the noting handler for the three signals. Called first thing in main, before any
// thread exists. Handlers are process-wide and no signal is blocked, so threads started
// meanwhile (and the processes they start) inherit no mask from this.
void note_quit_signals() noexcept;

// Whether one of the three signals arrived while the noting handler was installed.
bool quit_signal_noted() noexcept;

}  // namespace shell
