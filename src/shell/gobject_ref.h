#pragma once
// An owning reference to a GObject: unreferenced when it goes out of scope, moved, never
// copied by accident.

#include <glib-object.h>

#include <utility>

namespace zorvane::shell {

template <class T>
class GRef {
 public:
  GRef() = default;
  // Takes over a reference the caller owns (a *_new() result).
  static GRef adopt(T* object) { return GRef(object); }
  // Adds a reference of our own.
  static GRef share(T* object) {
    if (object) g_object_ref(object);
    return GRef(object);
  }
  GRef(GRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GRef& operator=(GRef&& other) noexcept {
    if (this != &other) reset(std::exchange(other.object_, nullptr));
    return *this;
  }
  GRef(const GRef&) = delete;
  GRef& operator=(const GRef&) = delete;
  ~GRef() { reset(); }

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  void reset(T* object = nullptr) {
    if (object_) g_object_unref(object_);
    object_ = object;
  }

 private:
  explicit GRef(T* object) : object_(object) {}
  T* object_ = nullptr;
};

}  // namespace zorvane::shell
