// The read handlers. Each takes the call's globals, whose record is set, and leaves its outcome
// in globals->result.
#pragma once

#include "plugin/format/tga/TargaGlobals.h"

namespace tga {

void ReadStart(TargaGlobals* globals);
void ReadContinue(TargaGlobals* globals);
void ReadFinish(TargaGlobals* globals);

}  // namespace tga
