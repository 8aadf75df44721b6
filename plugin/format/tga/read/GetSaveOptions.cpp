#include "plugin/format/tga/host/FileAccess.h"
#include "plugin/format/tga/read/InfoRecord.h"

namespace tga {

SaveOptions GetSaveOptions(const HostFormatRecord* record) {
    SaveOptions options{4, 0};
    if (record->optionsHandle == nullptr) return options;
    const TargaInfoRecord* info = InfoRecordOf(record->optionsHandle);
    if (SwapBytes32(info->signature) != kInfoRecordSignature) return options;
    options.rle = info->rleCompression;
    // 3 channels for a depth of 16 or 24: (depth - 16) with bit 3 cleared is 0 only for those.
    if ((uint8_t(info->bitsPerPixel - 16) & 0xF7) == 0) options.channels = 3;
    return options;
}

}  // namespace tga
