// On Linux a module's compiled resources travel in an ELF note of its loaded image, so that they
// are found from the load address alone, needing neither symbols nor section headers.
#pragma once

#include <cstdint>

#include "platform/os/ModuleResources.h"

namespace platform::os {

inline constexpr char kResourceNoteOwner[] = "TGARES";
inline constexpr uint32_t kResourceNoteType = 1;

// The compiled resource image (.res) that a module carries; false when it carries none.
TGAOS_API bool ModuleResourceImage(ModuleInstance module, ResourceBytes* image);
// Searches such an image, wherever it lies, as FindModuleResource searches a module's. Reads
// nothing outside the image, however its entries are formed.
TGAOS_API bool FindInResourceImage(ResourceBytes image, std::u16string_view type,
                                   std::u16string_view name, uint16_t language,
                                   ResourceBytes* found);

}  // namespace platform::os
