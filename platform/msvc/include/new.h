// The replaceable allocation functions and the new handler, declared as the platform's C++ run
// time declares them; platform/msvc/runtime defines them for each module.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
namespace std {
struct nothrow_t {
    explicit nothrow_t() = default;
};
extern const nothrow_t nothrow;
enum class align_val_t : size_t {};
using new_handler = void (*)();
new_handler set_new_handler(new_handler __handler) noexcept;
new_handler get_new_handler() noexcept;
}  // namespace std

[[nodiscard]] void* __cdecl operator new(size_t __size);
[[nodiscard]] void* __cdecl operator new(size_t __size, const std::nothrow_t&) noexcept;
[[nodiscard]] void* __cdecl operator new[](size_t __size);
[[nodiscard]] void* __cdecl operator new[](size_t __size, const std::nothrow_t&) noexcept;
void __cdecl operator delete(void* __block) noexcept;
void __cdecl operator delete(void* __block, const std::nothrow_t&) noexcept;
void __cdecl operator delete[](void* __block) noexcept;
void __cdecl operator delete[](void* __block, const std::nothrow_t&) noexcept;
void __cdecl operator delete(void* __block, size_t __size) noexcept;
void __cdecl operator delete[](void* __block, size_t __size) noexcept;

[[nodiscard]] void* __cdecl operator new(size_t __size, std::align_val_t __align);
[[nodiscard]] void* __cdecl operator new(size_t __size, std::align_val_t __align,
                                         const std::nothrow_t&) noexcept;
[[nodiscard]] void* __cdecl operator new[](size_t __size, std::align_val_t __align);
[[nodiscard]] void* __cdecl operator new[](size_t __size, std::align_val_t __align,
                                           const std::nothrow_t&) noexcept;
void __cdecl operator delete(void* __block, std::align_val_t __align) noexcept;
void __cdecl operator delete(void* __block, std::align_val_t __align,
                             const std::nothrow_t&) noexcept;
void __cdecl operator delete[](void* __block, std::align_val_t __align) noexcept;
void __cdecl operator delete[](void* __block, std::align_val_t __align,
                               const std::nothrow_t&) noexcept;
void __cdecl operator delete(void* __block, size_t __size, std::align_val_t __align) noexcept;
void __cdecl operator delete[](void* __block, size_t __size, std::align_val_t __align) noexcept;

[[nodiscard]] inline void* __cdecl operator new(size_t, void* __where) noexcept {
    return __where;
}
[[nodiscard]] inline void* __cdecl operator new[](size_t, void* __where) noexcept {
    return __where;
}
inline void __cdecl operator delete(void*, void*) noexcept {}
inline void __cdecl operator delete[](void*, void*) noexcept {}
#endif
