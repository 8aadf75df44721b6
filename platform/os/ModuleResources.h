// Module resources: the compiled resources of a loaded module, found by type, name and
// language from the module's instance handle, as the Windows resource services find them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/os/MovableMemory.h"

namespace platform::os {

// The address at which the module's image begins, as the loader reports it.
using ModuleInstance = const void*;

inline constexpr uint16_t kLanguageNeutral = 0;
inline constexpr uint16_t kAnyLanguage = 0xFFFF;  // the neutral one if there is one, else the first

struct ResourceBytes {
    const uint8_t* data = nullptr;  // inside the loaded image; valid while the module stays loaded
    std::size_t size = 0;
};

// Types and names are texts, matched without regard to case, or numbers written "#16000".
// False when the module carries no such resource.
TGAOS_API bool FindModuleResource(ModuleInstance module, std::u16string_view type,
                                  std::u16string_view name, uint16_t language,
                                  ResourceBytes* found);

}  // namespace platform::os
