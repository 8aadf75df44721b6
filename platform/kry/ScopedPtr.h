// Sole ownership of an object made with new, deleted when the owner goes out of scope.
#pragma once

#include <utility>

namespace krycore::utility {

template <typename T>
class ScopedPtr {
  public:
    ScopedPtr() = default;
    explicit ScopedPtr(T* object) : object_(object) {}
    ~ScopedPtr() { delete object_; }
    ScopedPtr(const ScopedPtr&) = delete;
    ScopedPtr& operator=(const ScopedPtr&) = delete;

    void reset(T* object = nullptr) { delete std::exchange(object_, object); }
    T* release() { return std::exchange(object_, nullptr); }
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

  private:
    T* object_ = nullptr;
};

}  // namespace krycore::utility
