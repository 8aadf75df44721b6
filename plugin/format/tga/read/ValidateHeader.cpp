/*
 * Turns the raw TGA header bytes into a TgaHeader, checks it and maps the outcome to a host result
 * code. DecodeHeader judges nothing, so bad values survive until ValidateHeader, which stops at
 * the first broken rule. ResultCodeOf then folds that fault into one of three codes, and no state
 * is kept between the steps.
 */
#include "plugin/format/tga/host/ResultCodes.h"
#include "plugin/format/tga/read/PixelKind.h"
#include "plugin/format/tga/read/TgaHeader.h"

namespace tga {
namespace {

uint16_t WordAt(const uint8_t (&bytes)[kTgaHeaderSize], int at) {
    // Low byte first: 0x2C then 0x01 gives 0x012C, or 300. The byte at `at + 1` must still lie
    // inside the header.
    return uint16_t(bytes[at] | bytes[at + 1] << 8);
}

bool DimensionAccepted(int16_t value) {
    return value >= 1 && value <= kTgaLargestDimension;
}

bool EntrySizeAccepted(uint8_t bits) {
    return bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

}  // namespace

TgaHeader DecodeHeader(const uint8_t (&bytes)[kTgaHeaderSize]) {
    TgaHeader header;
    header.idLength = bytes[kHeaderIdLength];
    header.colorMapType = bytes[kHeaderColorMapType];
    header.imageType = bytes[kHeaderImageType];
    header.colorMapFirst = WordAt(bytes, kHeaderFirstEntry);
    header.colorMapLength = WordAt(bytes, kHeaderMapLength);
    header.colorMapEntryBits = bytes[kHeaderEntryBits];
    // A stored size above 32767 turns negative here, 40000 becoming -25536, and DimensionAccepted
    // then refuses it as below 1.
    header.width = int16_t(WordAt(bytes, kHeaderWidth));
    header.height = int16_t(WordAt(bytes, kHeaderHeight));
    header.pixelDepth = bytes[kHeaderPixelDepth];
    header.descriptor = bytes[kHeaderDescriptor];
    return header;
}

uint8_t ImageKindOf(uint8_t imageType) {
    // Type 10, run-length true colour, becomes 2, so both packings share the later rules.
    return imageType >= kTgaFirstRleType ? uint8_t(imageType - kTgaRleTypeOffset) : imageType;
}

// One line per rule. Only colour-mapped images read their map; the entry size matters only
// when some entry is read, that is when the first index lies below 256.
// clang-format off
HeaderFault ValidateHeader(const TgaHeader& h) {
    const uint8_t kind = ImageKindOf(h.imageType);
    const bool mapped = kind == kTgaKindColorMapped;
    if (h.colorMapType > kTgaColorMapPresent)                 return HeaderFault::kColorMapType;
    if (kind < kTgaKindColorMapped || kind > kTgaKindGrey)    return HeaderFault::kImageType;
    if (!DimensionAccepted(h.width))                          return HeaderFault::kWidth;
    if (!DimensionAccepted(h.height))                         return HeaderFault::kHeight;
    if (FindPixelKind(kind, h.pixelDepth) == nullptr)         return HeaderFault::kPixelDepth;
    if (mapped && h.colorMapType != kTgaColorMapPresent)      return HeaderFault::kNoColorMap;
    // Refused even when no entry is read: with a first index of 300, 12-bit entries pass but 0
    // bits do not.
    if (mapped && h.colorMapEntryBits == 0)                   return HeaderFault::kMapWithoutBytes;
    if (mapped && h.colorMapLength == 0)                      return HeaderFault::kMapWithoutEntries;
    if (mapped && h.colorMapFirst < kTgaColorMapIndexes &&
        !EntrySizeAccepted(h.colorMapEntryBits))              return HeaderFault::kMapEntrySize;
    return HeaderFault::kNone;
}
// clang-format on

int16_t ResultCodeOf(HeaderFault fault) {
    // Rule order decides the code: a header with both a bad width and a bad depth yields
    // kErrCannotRead, because the width is tested first.
    switch (fault) {
        case HeaderFault::kNone:
            return kNoErr;
        case HeaderFault::kPixelDepth:
        case HeaderFault::kNoColorMap:
            return kErrBadParameters;
        default:
            return kErrCannotRead;
    }
}

}  // namespace tga
