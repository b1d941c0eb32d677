#pragma once
// Carries work to the UI thread. On the UI thread itself the work runs at once.

#include <glib-object.h>

#include <functional>
#include <memory>

namespace shell::gtk {

void run_on_main_thread(std::function<void()> work);

// Carries work to the UI thread to run once it has nothing more urgent to do, after the
// events already waiting there. From any thread, the UI thread included.
void run_on_main_thread_when_idle(std::function<void()> work);

// A new reference to a GObject, shared between holders on any thread. The reference is
// released on the UI thread, as WebKit's objects need, whichever holder lets go last.
template <class T>
std::shared_ptr<T> share_with_workers(T* object) {
  g_object_ref(object);
  return std::shared_ptr<T>(object,
                            [](T* held) { run_on_main_thread([held] { g_object_unref(held); }); });
}

}  // namespace shell::gtk
