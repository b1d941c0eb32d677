#pragma once
// Ownership of GObject references. A GObjectPtr owns exactly one reference: adopt() takes
// over a reference the caller already holds (the usual "transfer full" return value), and
// copying takes a new one. Floating references are sunk on adoption.

#include <glib-object.h>

#include <utility>

namespace shell::gtk {

template <class T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  static GObjectPtr adopt(T* object) {
    GObjectPtr ptr;
    if (object && g_object_is_floating(object))
      g_object_ref_sink(object);
    ptr.m_object = object;
    return ptr;
  }
  GObjectPtr(const GObjectPtr& other) : m_object(other.m_object) {
    if (m_object)
      g_object_ref(m_object);
  }
  GObjectPtr(GObjectPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr other) noexcept {
    std::swap(m_object, other.m_object);
    return *this;
  }
  ~GObjectPtr() {
    if (m_object)
      g_object_unref(m_object);
  }

  T* get() const { return m_object; }
  T* release() { return std::exchange(m_object, nullptr); }
  explicit operator bool() const { return m_object != nullptr; }

 private:
  T* m_object = nullptr;
};

}  // namespace shell::gtk
