#include <array>
#include <cstring>

#include "plugin/format/tga/read/ReadSteps.h"
#include "plugin/format/tga/read/TgaLayout.h"

namespace tga {
namespace {

constexpr uint32_t kHostBytesOf16 = 3;     // red, green, blue
constexpr uint32_t kFifteenBits = 0x7FFF;  // bit 15 of a 16-bit pixel is ignored

// Red, green and blue of every 15-bit value, packed as the bytes of a little-endian word.
constexpr std::array<uint32_t, kFifteenBits + 1> kWidened16 = [] {
    std::array<uint32_t, kFifteenBits + 1> table{};
    for (uint32_t word = 0; word <= kFifteenBits; ++word) {
        table[word] = uint32_t(ExpandFiveBits(word >> kTgaRedShift & kTgaFiveBits)) |
                      uint32_t(ExpandFiveBits(word >> kTgaGreenShift & kTgaFiveBits)) << 8 |
                      uint32_t(ExpandFiveBits(word & kTgaFiveBits)) << 16;
    }
    return table;
}();

inline uint32_t Widened16(const uint8_t* pixel) {
    return kWidened16[(uint32_t(pixel[0]) | uint32_t(pixel[1]) << 8) & kFifteenBits];
}

inline void Store3(uint8_t* host, uint32_t rgb) {
    host[0] = uint8_t(rgb);
    host[1] = uint8_t(rgb >> 8);
    host[2] = uint8_t(rgb >> 16);
}

// A four-byte store whose last byte belongs to the next host pixel, written after it.
inline void Store3Of4(uint8_t* host, uint32_t rgb) {
    std::memcpy(host, &rgb, 4);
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

// Host pixels are written front to back in both orders, so that each wide store is
// overwritten by the next one; the last pixel of the row gets three bytes.
void Expand16Row(const uint8_t* from, uint8_t* to, uint32_t pixels) {
    uint32_t i = 0;
    for (; i + 1 < pixels; ++i)
        Store3Of4(to + 3 * i, Widened16(from + 2 * i));
    Store3(to + 3 * i, Widened16(from + 2 * i));
}

void Expand16RowReversed(const uint8_t* from, uint8_t* to, uint32_t pixels) {
    const uint8_t* last = from + 2 * (pixels - 1);
    uint32_t i = 0;
    for (; i + 1 < pixels; ++i)
        Store3Of4(to + 3 * i, Widened16(last - 2 * i));
    Store3(to + 3 * i, Widened16(last - 2 * i));
}

// 24-bit pixels reversed with four-byte moves, except the two ends of the row, where a wide
// load or store would pass the row's end.
void CopyReversed24(const uint8_t* from, uint8_t* to, uint32_t pixels) {
    const uint8_t* last = from + 3 * (pixels - 1);
    std::memcpy(to, last, 3);
    uint32_t i = 1;
    for (; i + 1 < pixels; ++i) {
        uint32_t pixel;
        std::memcpy(&pixel, last - 3 * i, 4);
        std::memcpy(to + 3 * i, &pixel, 4);
    }
    if (i < pixels) std::memcpy(to + 3 * i, last - 3 * i, 3);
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
            reversed ? CopyReversed24(fileRow, hostRow, bytes / 3)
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
            // writes pixel k at 3k to 3k + 3, below the next unread pixel at width + 2k + 2.
            uint32_t pixels = bytes / 2;
            uint8_t* fileRow = hostRow + (HostRowBytes(globals) - bytes);
            if (reversed) ReverseInPlace<2>(fileRow, pixels);
            Expand16Row(fileRow, hostRow, pixels);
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
