// The plug-in's one entry point. The host calls it once for every step of every operation.
//
// This and RQSession are the whole of the module's interface to the host, and no object of a
// C++ standard library crosses it: the host passes C structures, and the session class holds
// nothing. A host built with another standard library (the platform's own, where this module has
// libc++ linked in) can therefore call it.
#pragma once

#include <cstdint>

#include "plugin/format/tga/Export.h"
#include "plugin/format/tga/host/HostFormatRecord.h"

// dataSlot: a pointer-sized slot that the host owns, null on an instance's first call.
// Every outcome goes through resultSlot; the function itself always returns 0.
extern "C" TGA_EXPORT int FilterMain(int16_t selector, tga::HostFormatRecord* record,
                                     intptr_t* dataSlot, int16_t* resultSlot);
