#pragma once
// Ownership of GLib allocations that are not GObjects (those are GObjectPtr's, gobject_ptr.h).
// The rule of the whole platform layer: whatever it owns sits, from the moment it is handed
// over ("transfer full"), in a GObjectPtr or in a GLibPtr, which frees it with the function
// GLib pairs with its making; nothing is freed by hand beside them.

#include <glib.h>

#include <memory>

namespace shell::gtk {

template <auto Free>
struct GLibFree {
  template <class T>
  void operator()(T* owned) const {
    Free(owned);
  }
};

// Owns one allocation or one reference of T, given up with Free.
template <class T, auto Free>
using GLibPtr = std::unique_ptr<T, GLibFree<Free>>;

using GErrorPtr = GLibPtr<GError, g_error_free>;
// Memory from g_malloc and the functions that return it: texts, and arrays as GMemoryPtr<T[]>.
template <class T>
using GMemoryPtr = GLibPtr<T, g_free>;
using GTextPtr = GMemoryPtr<gchar>;
// A NULL-terminated array of texts.
using GStrvPtr = GLibPtr<gchar*, g_strfreev>;
using GBytesPtr = GLibPtr<GBytes, g_bytes_unref>;
using GVariantPtr = GLibPtr<GVariant, g_variant_unref>;

}  // namespace shell::gtk
