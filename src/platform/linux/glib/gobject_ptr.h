#pragma once

#include <glib-object.h>

#include <memory>
#include <utility>

#include "base/owned_ptr.h"

namespace quillet {

// Holds one reference of a GObject (or of an object derived from it).
template <typename T>
using GObjectPtr = OwnedPtr<T, g_object_unref>;

// Takes over a reference the caller already owns (a constructor's, a "transfer full" return).
template <typename T>
GObjectPtr<T> adopt_object(T* object) {
  return GObjectPtr<T>(object);
}

// Adds a reference of our own to an object someone else holds.
template <typename T>
GObjectPtr<T> ref_object(T* object) {
  return GObjectPtr<T>(static_cast<T*>(g_object_ref(object)));
}

using GCharPtr = OwnedPtr<gchar, g_free>;
using GErrorPtr = OwnedPtr<GError, g_error_free>;
using GVariantPtr = OwnedPtr<GVariant, g_variant_unref>;
using GUriPtr = OwnedPtr<GUri, g_uri_unref>;
using GBytesPtr = OwnedPtr<GBytes, g_bytes_unref>;
using GVariantBuilderPtr = OwnedPtr<GVariantBuilder, g_variant_builder_unref>;
using MainContextPtr = OwnedPtr<GMainContext, g_main_context_unref>;

// A value to keep beside others that may be copied: each copy holds a reference of its own.
using GVariantRef = CountedRef<GVariant, g_variant_ref, g_variant_unref>;

// Holds `value`, sinking it first when it is floating (as a g_variant_new_* result is).
inline GVariantRef sink_variant(GVariant* value) {
  return GVariantRef(g_variant_ref_sink(value));
}

inline void destroy_source(GSource* source) {
  g_source_destroy(source);
  g_source_unref(source);
}

// A source attached to a main context: taken off it, and let go, on every path out.
using AttachedSourcePtr = OwnedPtr<GSource, destroy_source>;

// A GList whose elements each hold one reference of a GObject; frees the list and the elements.
class ObjectList {
 public:
  ObjectList() = default;
  ObjectList(ObjectList&& other) noexcept : list_(std::exchange(other.list_, nullptr)) {}
  ObjectList& operator=(ObjectList&& other) noexcept {
    std::swap(list_, other.list_);
    return *this;
  }
  ObjectList(const ObjectList&) = delete;
  ObjectList& operator=(const ObjectList&) = delete;
  ~ObjectList() { g_list_free_full(list_, g_object_unref); }

  template <typename T>
  void append(GObjectPtr<T> object) {
    list_ = g_list_append(list_, object.release());
  }
  // The list itself, for functions that only read it; nullptr when empty.
  GList* get() const { return list_; }
  bool empty() const { return list_ == nullptr; }

 private:
  GList* list_ = nullptr;
};

}  // namespace quillet
