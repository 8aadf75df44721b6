// On Linux a module's compiled resources travel in an ELF note of its loaded image, so that they
// are found from the load address alone, needing neither symbols nor section headers.
#pragma once

#include <cstdint>

namespace platform::os {

inline constexpr char kResourceNoteOwner[] = "TGARES";
inline constexpr uint32_t kResourceNoteType = 1;

}  // namespace platform::os
