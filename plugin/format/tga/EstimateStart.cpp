#include <cstdint>
#include <limits>

#include "plugin/format/tga/Dispatch.h"

namespace tga {

// Four bytes per pixel, whatever the save options. A product that does not fit 32 bits is
// reported as the largest figure instead of its wrapped low bits.
void EstimateStart(HostFormatRecord* record, TargaGlobals*, int16_t* resultSlot) {
    int64_t bytes = int64_t(record->rows) * record->columns * 4;
    bool fits = bytes >= std::numeric_limits<int32_t>::min() &&
                bytes <= std::numeric_limits<int32_t>::max();
    int32_t needed = fits ? int32_t(bytes) : std::numeric_limits<int32_t>::max();
    record->maxBytesNeeded = needed;
    record->minBytesNeeded = needed;
    *resultSlot = 0;
}

}  // namespace tga
