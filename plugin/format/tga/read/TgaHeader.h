// The 18-byte header as numbers, and the one check of the rules a readable header keeps. The
// check is a pure function, so it can be tried without a file; read start calls it once and
// acts on its answer at the steps where each rule's failure is reported.
#pragma once

#include <cstdint>

#include "plugin/format/tga/read/TgaLayout.h"

namespace tga {

struct TgaHeader {
    uint8_t idLength;
    uint8_t colorMapType;
    uint8_t imageType;
    uint16_t colorMapFirst;   // unsigned, as the format stores it
    uint16_t colorMapLength;  // unsigned, as the format stores it
    uint8_t colorMapEntryBits;
    int16_t width;
    int16_t height;
    uint8_t pixelDepth;
    uint8_t descriptor;
};

TgaHeader DecodeHeader(const uint8_t (&bytes)[kTgaHeaderSize]);

// The image type less its run-length bit: 1, 2 or 3 for the types read.
uint8_t ImageKindOf(uint8_t imageType);

// The rules, in the order they are checked; each broken rule has its own value.
enum class HeaderFault : uint8_t {
    kNone,
    kColorMapType,       // a colour map type above 1
    kImageType,          // an image type that is not 1, 2, 3, 9, 10 or 11
    kWidth,              // a width outside 1 to 30000
    kHeight,             // a height outside 1 to 30000
    kPixelDepth,         // a kind and depth with no row among the pixel kinds
    kNoColorMap,         // a colour-mapped image without a colour map
    kMapWithoutBytes,    // colour-map entries of 0 bits, which have no place in the file
    kMapWithoutEntries,  // a colour map of length 0
    kMapEntrySize,       // an entry size other than 15, 16, 24, 32 where an entry is read
};

// The first rule that the header breaks, or kNone.
HeaderFault ValidateHeader(const TgaHeader& header);

// What the host is told of a broken rule: kErrCannotRead for a file that is no readable TGA,
// kErrBadParameters for an image that the reader does not support; 0 for kNone.
int16_t ResultCodeOf(HeaderFault fault);

// True when the header keeps every rule up to and including `rule`.
constexpr bool KeepsRulesUpTo(HeaderFault first, HeaderFault rule) {
    return first == HeaderFault::kNone || first > rule;
}

}  // namespace tga
