#include "plugin/format/tga/host/FileAccess.h"
#include "plugin/format/tga/host/ResultCodes.h"
#include "plugin/format/tga/read/InfoRecord.h"
#include "plugin/format/tga/read/ReadSteps.h"
#include "plugin/format/tga/read/TgaLayout.h"

namespace tga {
namespace {

bool DimensionAccepted(int16_t value) {
    return value >= 1 && value <= kTgaLargestDimension;
}

}  // namespace

int16_t ParseHeader(TargaGlobals* globals) {
    HostFormatRecord* record = globals->record;
    if (SeekFile(GetFileHandle(record), kSeekFromStart, 0) != kNoErr) {
        globals->result = kErrCannotRead;
        return globals->result;
    }
    uint8_t idLength = ReadU8(globals);
    uint8_t colorMapType = ReadU8(globals);
    uint8_t imageType = ReadU8(globals);
    uint16_t colorMapFirst = ReadU16(globals);
    uint16_t colorMapLength = ReadU16(globals);
    uint8_t colorMapEntryBits = ReadU8(globals);
    ReadU16(globals);  // X origin
    ReadU16(globals);  // Y origin
    int16_t width = int16_t(ReadU16(globals));
    int16_t height = int16_t(ReadU16(globals));
    uint8_t pixelDepth = ReadU8(globals);
    uint8_t descriptor = ReadU8(globals);
    if (globals->result != kNoErr) {
        globals->result = kErrCannotRead;
        return globals->result;
    }

    globals->descriptor = descriptor;
    globals->pixelDepth = pixelDepth;
    globals->colorMapEntryBits = colorMapEntryBits;
    globals->colorMapType = colorMapType;
    globals->colorMapFirst = int16_t(colorMapFirst);
    globals->colorMapLength = int16_t(colorMapLength);
    globals->isRle = imageType >= kTgaFirstRleType;
    globals->imageKind = globals->isRle ? uint8_t(imageType - kTgaRleTypeOffset) : imageType;
    globals->fileRowBytes = uint32_t(pixelDepth / 8) * uint32_t(uint16_t(width));

    if (colorMapType > kTgaColorMapPresent) return globals->result = kErrCannotRead;
    if (globals->imageKind < kTgaKindColorMapped || globals->imageKind > kTgaKindGrey) {
        return globals->result = kErrCannotRead;
    }
    record->columns = width;
    record->rows = height;
    if (!DimensionAccepted(width) || !DimensionAccepted(height)) {
        return globals->result = kErrCannotRead;
    }

    TargaInfoRecord* info = InfoRecordOf(record->optionsHandle);
    info->imageIdLength = idLength;
    info->colorMapOffset = kTgaHeaderSize + idLength;
    // A negative length wraps, as the format's 32-bit sums do; only colour-mapped images refuse it.
    info->colorMapBytes =
        colorMapType == kTgaColorMapPresent
            ? uint32_t((colorMapEntryBits + 7) / 8 * int32_t(globals->colorMapLength))
            : 0;
    info->imageDataOffset = kTgaHeaderSize + idLength + info->colorMapBytes;
    info->imageDataBytes = uint32_t(height) * globals->fileRowBytes;
    info->imageIdOffset = idLength != 0 ? kTgaHeaderSize : kNoOffset;
    if (info->colorMapBytes == 0) info->colorMapOffset = kNoOffset;
    return globals->result;
}

}  // namespace tga
