// The 18-byte header as numbers, and the rules a readable header keeps. The rules are pure
// functions, so they can be tried without a file; read start applies them in the order below,
// each at its own step.
#pragma once

#include <cstdint>

#include "plugin/format/tga/read/TgaLayout.h"

namespace tga {

struct TgaHeader {
    uint8_t idLength;
    uint8_t colorMapType;
    uint8_t imageType;
    int16_t colorMapFirst;
    int16_t colorMapLength;
    uint8_t colorMapEntryBits;
    int16_t width;
    int16_t height;
    uint8_t pixelDepth;
    uint8_t descriptor;
};

TgaHeader DecodeHeader(const uint8_t (&bytes)[kTgaHeaderSize]);

// The image type less its run-length bit: 1, 2 or 3 for the types read.
uint8_t ImageKindOf(uint8_t imageType);

// Each returns 0 or the code of the first rule broken.
int16_t CheckImageType(const TgaHeader& header);   // colour map type and image type
int16_t CheckDimensions(const TgaHeader& header);  // width and height
int16_t CheckPixelDepth(uint8_t imageKind, uint8_t pixelDepth, uint8_t colorMapType);
int16_t CheckColorMap(const TgaHeader& header);  // colour-mapped images only
// All of them in read start's order.
int16_t ValidateHeader(const TgaHeader& header);

}  // namespace tga
