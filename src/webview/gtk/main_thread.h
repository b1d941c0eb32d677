#pragma once
// Carries work to the UI thread. On the UI thread itself the work runs at once.

#include <functional>

namespace shell::gtk {

void run_on_main_thread(std::function<void()> work);

// Carries work to the UI thread to run once it has nothing more urgent to do, after the
// events already waiting there. From any thread, the UI thread included.
void run_on_main_thread_when_idle(std::function<void()> work);

}  // namespace shell::gtk
