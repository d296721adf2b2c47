#pragma once

#include <glib.h>

#include <memory>

namespace quillet {

// GLib may call back after the object that asked is gone: a cancelled call still completes, a
// signal already queued is still delivered. The object owns one of these, which forgets it when it
// is destroyed; every callback is handed a copy of its own as user data (`give`), looks the object
// up through it (`find`, null once gone) and frees it (`forget`, also a GDestroyNotify).
// Event-loop thread only.
template <typename T>
class CallbackTarget {
 public:
  explicit CallbackTarget(T* object) : object_(std::make_shared<T*>(object)) {}
  ~CallbackTarget() { *object_ = nullptr; }
  CallbackTarget(const CallbackTarget&) = delete;
  CallbackTarget& operator=(const CallbackTarget&) = delete;

  gpointer give() const { return new std::shared_ptr<T*>(object_); }
  static T* find(gpointer copy) { return **static_cast<std::shared_ptr<T*>*>(copy); }
  static void forget(gpointer copy) { delete static_cast<std::shared_ptr<T*>*>(copy); }

 private:
  std::shared_ptr<T*> object_;
};

}  // namespace quillet
