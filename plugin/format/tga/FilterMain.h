// The plug-in's one entry point. The host calls it once for every step of every operation.
#pragma once

#include <cstdint>

#include "plugin/format/tga/Export.h"
#include "plugin/format/tga/host/HostFormatRecord.h"

// dataSlot: a pointer-sized slot that the host owns, null on an instance's first call.
// Every outcome goes through resultSlot; the function itself always returns 0.
extern "C" TGA_EXPORT int FilterMain(int16_t selector, tga::HostFormatRecord* record,
                                     intptr_t* dataSlot, int16_t* resultSlot);
