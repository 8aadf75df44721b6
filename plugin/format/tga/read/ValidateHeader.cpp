#include "plugin/format/tga/host/ResultCodes.h"
#include "plugin/format/tga/read/TgaHeader.h"

namespace tga {
namespace {

uint16_t WordAt(const uint8_t (&bytes)[kTgaHeaderSize], int at) {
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
    header.colorMapFirst = int16_t(WordAt(bytes, kHeaderFirstEntry));
    header.colorMapLength = int16_t(WordAt(bytes, kHeaderMapLength));
    header.colorMapEntryBits = bytes[kHeaderEntryBits];
    header.width = int16_t(WordAt(bytes, kHeaderWidth));
    header.height = int16_t(WordAt(bytes, kHeaderHeight));
    header.pixelDepth = bytes[kHeaderPixelDepth];
    header.descriptor = bytes[kHeaderDescriptor];
    return header;
}

uint8_t ImageKindOf(uint8_t imageType) {
    return imageType >= kTgaFirstRleType ? uint8_t(imageType - kTgaRleTypeOffset) : imageType;
}

int16_t CheckImageType(const TgaHeader& header) {
    uint8_t kind = ImageKindOf(header.imageType);
    if (header.colorMapType > kTgaColorMapPresent) return kErrCannotRead;
    if (kind < kTgaKindColorMapped || kind > kTgaKindGrey) return kErrCannotRead;
    return kNoErr;
}

int16_t CheckDimensions(const TgaHeader& header) {
    if (!DimensionAccepted(header.width)) return kErrCannotRead;
    if (!DimensionAccepted(header.height)) return kErrCannotRead;
    return kNoErr;
}

int16_t CheckPixelDepth(uint8_t imageKind, uint8_t pixelDepth, uint8_t colorMapType) {
    switch (imageKind) {
        case kTgaKindGrey:
            return pixelDepth == 8 ? kNoErr : kErrBadParameters;
        case kTgaKindTrueColor:
            return pixelDepth == 16 || pixelDepth == 24 || pixelDepth == 32 ? kNoErr
                                                                            : kErrBadParameters;
        case kTgaKindColorMapped:
            if (pixelDepth != 8) return kErrBadParameters;
            return colorMapType == kTgaColorMapPresent ? kNoErr : kErrBadParameters;
        default:
            return kErrCannotRead;
    }
}

int16_t CheckColorMap(const TgaHeader& header) {
    // A map of no bytes has no place in the file to be read from.
    if (header.colorMapEntryBits == 0) return kErrCannotRead;
    if (header.colorMapFirst < 0) return kErrCannotRead;
    if (header.colorMapLength < 1) return kErrCannotRead;
    // The entry size matters only when an entry is read: some index below 256.
    if (header.colorMapFirst < kTgaColorMapIndexes &&
        !EntrySizeAccepted(header.colorMapEntryBits)) {
        return kErrCannotRead;
    }
    return kNoErr;
}

int16_t ValidateHeader(const TgaHeader& header) {
    if (int16_t code = CheckImageType(header)) return code;
    if (int16_t code = CheckDimensions(header)) return code;
    uint8_t kind = ImageKindOf(header.imageType);
    if (int16_t code = CheckPixelDepth(kind, header.pixelDepth, header.colorMapType)) return code;
    if (kind == kTgaKindColorMapped) return CheckColorMap(header);
    return kNoErr;
}

}  // namespace tga
