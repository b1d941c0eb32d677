#pragma once
// The live web view as portable code sees it. The platform layer implements it.

#include <functional>
#include <string>
#include <string_view>

#include "base/fatal.h"
#include "webview/window_control.h"

namespace shell {

class WebviewHandle {
 public:
  virtual ~WebviewHandle() = default;
  virtual std::string window_label() const = 0;
  virtual std::string label() const = 0;
  // False once the platform has destroyed the web view.
  virtual bool alive() const = 0;
  // Runs a script in the page's top document. Callable from any thread: the platform layer
  // carries the script to the UI thread. A web view that is gone drops it.
  virtual void eval(std::string script) = 0;
  // Runs `work` on the UI thread once the events already waiting there have been handled, so
  // that what a burst of them asks for can be done together. Callable from any thread. A test
  // double may run it at once.
  virtual void defer(std::function<void()> work) { work(); }
  // The window that holds the web view. UI thread only. Every platform web view has one; a
  // test double that never reaches window commands may leave it out.
  virtual WindowControl& window() { fail_fast("this web view has no window control"); }
};

}  // namespace shell
