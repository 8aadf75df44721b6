// Intrusive counted references. A counted object starts with no references; the first RefPtr
// that takes it raises the count to 1, and the object deletes itself when its last reference
// is dropped. Counted objects are therefore always created with new (MakeRef), never on the
// stack or as members. One thread, as everything in the UI libraries: the count is not atomic.
#pragma once

#include <cstdint>
#include <utility>

#include "platform/kry/KryApi.h"

namespace krycore::utility {

class KRY_API RefCounted {
  public:
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    void AddRef() const;
    // Deletes the object when this was its last reference.
    void Release() const;
    int32_t GetRefCount() const { return refCount_; }

  protected:
    RefCounted() = default;
    virtual ~RefCounted();

  private:
    mutable int32_t refCount_ = 0;
};

template <typename T>
class RefPtr {
  public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    // Takes a reference of its own: a plain pointer handed out by the libraries stays owned by
    // whoever held it before.
    explicit RefPtr(T* object) : object_(object) {
        if (object_) object_->AddRef();
    }
    RefPtr(const RefPtr& other) : RefPtr(other.object_) {}
    RefPtr(RefPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    template <typename U>
    RefPtr(const RefPtr<U>& other) : RefPtr(other.get()) {}
    template <typename U>
    RefPtr(RefPtr<U>&& other) noexcept : object_(other.Detach()) {}
    ~RefPtr() { reset(); }

    RefPtr& operator=(RefPtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }

    void reset() {
        if (T* dropped = std::exchange(object_, nullptr)) dropped->Release();
    }
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

    // Hands the reference over to the caller, who must release it.
    T* Detach() { return std::exchange(object_, nullptr); }

  private:
    T* object_ = nullptr;
};

template <typename T, typename U>
bool operator==(const RefPtr<T>& a, const RefPtr<U>& b) {
    return a.get() == b.get();
}
template <typename T>
bool operator==(const RefPtr<T>& a, std::nullptr_t) {
    return a.get() == nullptr;
}

template <typename T, typename... Args>
RefPtr<T> MakeRef(Args&&... args) {
    return RefPtr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace krycore::utility
