#pragma once

#include <memory>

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

}  // namespace quillet
