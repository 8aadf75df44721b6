#include "plugin/format/tga/host/FileAccess.h"
#include "plugin/format/tga/read/InfoRecord.h"
#include "plugin/format/tga/read/PixelKind.h"

namespace tga {

SaveOptions GetSaveOptions(const HostFormatRecord* record) {
    SaveOptions options{4, 0};
    if (record->optionsHandle == nullptr) return options;
    const TargaInfoRecord* info = InfoRecordOf(record->optionsHandle);
    if (SwapBytes32(info->signature) != kInfoRecordSignature) return options;
    options.rle = info->rleCompression;
    // The record's depth is that of the true-colour file last read, or the one chosen; its row
    // names the depth a save takes. Any other depth saves 32 bits.
    const PixelKind* kind = FindPixelKind(kTgaKindTrueColor, info->bitsPerPixel);
    if (kind != nullptr) options.channels = kind->saveDepth / 8u;
    return options;
}

}  // namespace tga
