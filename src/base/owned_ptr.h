#pragma once

#include <memory>
#include <utility>

namespace quillet {

// Releases a C library's object with the function the library names for it.
template <auto release>
struct ReleaseWith {
  template <typename T>
  void operator()(T* object) const noexcept {
    release(object);
  }
};

// Sole owner of a C library's object: released once, on every path out of a scope.
template <typename T, auto release>
using OwnedPtr = std::unique_ptr<T, ReleaseWith<release>>;

// One counted reference of a C library's object. A copy takes a reference of its own with
// `add_ref`, so every copy stays valid however long the others live; each gives its own back.
template <typename T, auto add_ref, auto release>
class CountedRef {
 public:
  CountedRef() = default;
  // Takes over a reference the caller already owns.
  explicit CountedRef(T* adopted) noexcept : object_(adopted) {}
  CountedRef(const CountedRef& other) noexcept
      : object_(other.object_ != nullptr ? static_cast<T*>(add_ref(other.object_)) : nullptr) {}
  CountedRef(CountedRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  // By value: a copy is made (or moved) first, so assigning an object to itself keeps it.
  CountedRef& operator=(CountedRef other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~CountedRef() {
    if (object_ != nullptr) release(object_);
  }

  T* get() const noexcept { return object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

}  // namespace quillet
