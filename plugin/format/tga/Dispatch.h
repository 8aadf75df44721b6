#pragma once

#include <cstdint>

#include "plugin/format/tga/TargaGlobals.h"

namespace tga {

// The record of the latest selector 1 or 5; shared by all instances. Nothing is written through
// it: by the time of a later selector it may be another document's record, or freed.
extern HostFormatRecord* savedRecord;

void DispatchSelector(int16_t selector, HostFormatRecord* record, TargaGlobals* globals,
                      int16_t* resultSlot);

// The size-estimate handlers; they report through resultSlot.
void EstimatePrepare(HostFormatRecord* record, TargaGlobals* globals, int16_t* resultSlot);
void EstimateStart(HostFormatRecord* record, TargaGlobals* globals, int16_t* resultSlot);

}  // namespace tga
