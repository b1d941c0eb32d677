#pragma once
// Carries work to the UI thread. On the UI thread itself the work runs at once.

#include <functional>

namespace shell::gtk {

void run_on_main_thread(std::function<void()> work);

}  // namespace shell::gtk
