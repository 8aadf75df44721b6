// The write handlers. Each stores its own result code in resultSlot.
#pragma once

#include <cstdint>

#include "plugin/format/tga/TargaGlobals.h"

namespace tga {

void WriteStart(HostFormatRecord* record, TargaGlobals* globals, int16_t* resultSlot);
void WriteContinue(HostFormatRecord* record, TargaGlobals* globals, int16_t* resultSlot);
void WriteFinish(HostFormatRecord* record, TargaGlobals* globals, int16_t* resultSlot);

// Gives back the handles of a write and clears their fields, so that a stray write continue
// finds none to use: at write finish, and at a write start for those of an earlier write of the
// same instance that was never finished.
void ReleaseWriteHandles(const HostFormatRecord* record, TargaGlobals* globals);

}  // namespace tga
