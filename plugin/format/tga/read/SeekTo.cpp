#include "plugin/format/tga/host/FileAccess.h"
#include "plugin/format/tga/read/InfoRecord.h"
#include "plugin/format/tga/read/ReadSteps.h"

namespace tga {
namespace {

constexpr uint32_t kLargestDistance = 0x7FFFFFFF;  // a seek moves by a signed 32-bit distance

}  // namespace

// Files of 2 GiB up to 4 GiB less one are read: a position from 2 GiB on is reached from the end
// of the file, which lies less than 2 GiB beyond it. Positions past the end are asked for from
// the start, as before, and fail where the distance cannot be moved.
int16_t SeekTo(const TargaGlobals* globals, uint32_t offset) {
    const HostFileHandle file = GetFileHandle(globals->record);
    const uint32_t fileSize = InfoRecordOf(globals->record->optionsHandle)->fileSize;
    if (offset <= kLargestDistance || offset > fileSize) {
        return SeekFile(file, kSeekFromStart, offset);
    }
    return SeekFile(file, kSeekFromEnd, offset - fileSize);  // backwards: wraps to a negative
}

}  // namespace tga
