// The replaceable allocation functions and the new handler, which the platform's C++ run time
// keeps in the static part of each module. Allocation asks the C run time's heap; when it fails,
// the new handler, if one is set, is called and the allocation tried again, and without one the
// plain forms throw std::bad_alloc and the nothrow forms give null.
#include <malloc.h>
#include <stdlib.h>

#include <atomic>
#include <new>

namespace {

std::atomic<std::new_handler> newHandler{nullptr};

// Over-aligned blocks come from the C run time's aligned heap, which a plain free must not see.
void* Allocate(size_t size, size_t alignment, bool aligned) {
    if (size == 0) size = 1;
    for (;;) {
        void* block = aligned ? _aligned_malloc(size, alignment) : malloc(size);
        if (block != nullptr) return block;
        std::new_handler handler = newHandler.load();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

void* AllocateOrNull(size_t size, size_t alignment, bool aligned) noexcept {
    try {
        return Allocate(size, alignment, aligned);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

namespace std {

new_handler set_new_handler(new_handler handler) noexcept {
    return newHandler.exchange(handler);
}

new_handler get_new_handler() noexcept {
    return newHandler.load();
}

}  // namespace std

void* operator new(size_t size) {
    return Allocate(size, 0, false);
}
void* operator new[](size_t size) {
    return Allocate(size, 0, false);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size, 0, false);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size, 0, false);
}
void operator delete(void* block) noexcept {
    free(block);
}
void operator delete[](void* block) noexcept {
    free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    free(block);
}
void operator delete(void* block, size_t) noexcept {
    free(block);
}
void operator delete[](void* block, size_t) noexcept {
    free(block);
}

void* operator new(size_t size, std::align_val_t alignment) {
    return Allocate(size, static_cast<size_t>(alignment), true);
}
void* operator new[](size_t size, std::align_val_t alignment) {
    return Allocate(size, static_cast<size_t>(alignment), true);
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size, static_cast<size_t>(alignment), true);
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size, static_cast<size_t>(alignment), true);
}
void operator delete(void* block, std::align_val_t) noexcept {
    _aligned_free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    _aligned_free(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    _aligned_free(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    _aligned_free(block);
}
void operator delete(void* block, size_t, std::align_val_t) noexcept {
    _aligned_free(block);
}
void operator delete[](void* block, size_t, std::align_val_t) noexcept {
    _aligned_free(block);
}
