#pragma once

#include <glib-object.h>

#include <memory>
#include <utility>

#include "platform/linux/glib/owned_ptr.h"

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
