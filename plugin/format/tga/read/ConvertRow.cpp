#include <cstring>

#include "plugin/format/tga/read/ReadSteps.h"
#include "plugin/format/tga/read/TgaLayout.h"

namespace tga {
namespace {

constexpr uint32_t kHostBytesOf16 = 3;  // red, green, blue

// A 16-bit pixel b0, b1 (bit 15 ignored) as red, green, blue.
inline void Expand16(uint8_t b0, uint8_t b1, uint8_t* host) {
    uint32_t word = uint32_t(b0) | uint32_t(b1) << 8;
    host[0] = ExpandFiveBits(word >> kTgaRedShift & kTgaFiveBits);
    host[1] = ExpandFiveBits(word >> kTgaGreenShift & kTgaFiveBits);
    host[2] = ExpandFiveBits(word & kTgaFiveBits);
}

void Complement(const uint8_t* from, uint8_t* to, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        to[i] = uint8_t(~from[i]);
}

void ComplementReversed(const uint8_t* from, uint8_t* to, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        to[count - 1 - i] = uint8_t(~from[i]);
}

template <uint32_t kBytes>
void CopyReversed(const uint8_t* from, uint8_t* to, uint32_t pixels) {
    uint8_t* last = to + (pixels - 1) * kBytes;
    for (uint32_t i = 0; i < pixels; ++i)
        std::memcpy(last - i * kBytes, from + i * kBytes, kBytes);
}

// Reverses the order of the pixels of a row where it lies, keeping each pixel's bytes.
template <uint32_t kBytes>
void ReverseInPlace(uint8_t* row, uint32_t pixels) {
    uint8_t* low = row;
    uint8_t* high = row + (pixels - 1) * kBytes;
    uint8_t held[kBytes];
    while (low < high) {
        std::memcpy(held, low, kBytes);
        std::memcpy(low, high, kBytes);
        std::memcpy(high, held, kBytes);
        low += kBytes;
        high -= kBytes;
    }
}

void Expand16Row(const uint8_t* from, uint8_t* to, uint32_t pixels) {
    for (uint32_t i = 0; i < pixels; ++i)
        Expand16(from[2 * i], from[2 * i + 1], to + 3 * i);
}

void Expand16RowReversed(const uint8_t* from, uint8_t* to, uint32_t pixels) {
    uint8_t* last = to + (pixels - 1) * kHostBytesOf16;
    for (uint32_t i = 0; i < pixels; ++i) {
        Expand16(from[2 * i], from[2 * i + 1], last - i * kHostBytesOf16);
    }
}

}  // namespace

uint32_t HostRowBytes(const TargaGlobals* globals) {
    return globals->pixelDepth == 16 ? globals->fileRowBytes / 2 * kHostBytesOf16
                                     : globals->fileRowBytes;
}

void ConvertRow(const TargaGlobals* globals, const uint8_t* fileRow, uint8_t* hostRow) {
    uint32_t bytes = globals->fileRowBytes;
    bool reversed = globals->rightToLeft != 0;
    switch (globals->pixelDepth) {
        case 8:
            if (globals->record->colorMode == kColorModeIndexed) {
                reversed ? ComplementReversed(fileRow, hostRow, bytes)
                         : Complement(fileRow, hostRow, bytes);
            } else {
                reversed ? CopyReversed<1>(fileRow, hostRow, bytes)
                         : (void)std::memcpy(hostRow, fileRow, bytes);
            }
            return;
        case 16:
            reversed ? Expand16RowReversed(fileRow, hostRow, bytes / 2)
                     : Expand16Row(fileRow, hostRow, bytes / 2);
            return;
        case 24:
            reversed ? CopyReversed<3>(fileRow, hostRow, bytes / 3)
                     : (void)std::memcpy(hostRow, fileRow, bytes);
            return;
        default:
            reversed ? CopyReversed<4>(fileRow, hostRow, bytes / 4)
                     : (void)std::memcpy(hostRow, fileRow, bytes);
            return;
    }
}

void ConvertRowInPlace(const TargaGlobals* globals, uint8_t* hostRow) {
    uint32_t bytes = globals->fileRowBytes;
    bool reversed = globals->rightToLeft != 0;
    switch (globals->pixelDepth) {
        case 8:
            if (reversed) ReverseInPlace<1>(hostRow, bytes);
            if (globals->record->colorMode == kColorModeIndexed) {
                Complement(hostRow, hostRow, bytes);
            }
            return;
        case 16: {
            // The file row fills the last two thirds of the host row; widening it front to back
            // writes pixel k at 3k, which stays below the next unread pixel at width + 2k + 2.
            uint32_t pixels = bytes / 2;
            uint8_t* fileRow = hostRow + (HostRowBytes(globals) - bytes);
            if (reversed) ReverseInPlace<2>(fileRow, pixels);
            for (uint32_t i = 0; i < pixels; ++i) {
                Expand16(fileRow[2 * i], fileRow[2 * i + 1], hostRow + 3 * i);
            }
            return;
        }
        case 24:
            if (reversed) ReverseInPlace<3>(hostRow, bytes / 3);
            return;
        default:
            if (reversed) ReverseInPlace<4>(hostRow, bytes / 4);
            return;
    }
}

}  // namespace tga
