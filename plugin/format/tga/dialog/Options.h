// The options step before a save; leaves its outcome in globals->result.
#pragma once

#include "plugin/format/tga/TargaGlobals.h"

namespace tga {

void OptionsStart(TargaGlobals* globals);

}  // namespace tga
