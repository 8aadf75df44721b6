// The module's own bookkeeping outside the selector protocol: the loader's notifications keep
// the instance handle through which the options dialog reads the module's resources.
#pragma once

#include <cstdint>

namespace tga {

using ModuleInstance = const void*;

inline constexpr uint32_t kProcessDetach = 0;
inline constexpr uint32_t kProcessAttach = 1;
inline constexpr uint32_t kThreadAttach = 2;
inline constexpr uint32_t kThreadDetach = 3;

// The loader's notification; always reports success.
bool ModuleEntry(ModuleInstance instance, uint32_t reason, void* reserved);
// Null until the module is attached to a process and again after it is detached.
ModuleInstance GetModuleInstance();

}  // namespace tga
