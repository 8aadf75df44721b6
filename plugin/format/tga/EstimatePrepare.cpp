#include "plugin/format/tga/Dispatch.h"

namespace tga {

void EstimatePrepare(HostFormatRecord* record, TargaGlobals*, int16_t* resultSlot) {
    record->bufferSpace /= 4;  // signed, rounding toward zero
    *resultSlot = 0;
}

}  // namespace tga
