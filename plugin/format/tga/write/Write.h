// The write handlers. Each stores its own result code in resultSlot.
#pragma once

#include <cstdint>

#include "plugin/format/tga/TargaGlobals.h"

namespace tga {

void WriteStart(HostFormatRecord* record, TargaGlobals* globals, int16_t* resultSlot);
void WriteContinue(HostFormatRecord* record, TargaGlobals* globals, int16_t* resultSlot);
void WriteFinish(HostFormatRecord* record, TargaGlobals* globals, int16_t* resultSlot);

}  // namespace tga
