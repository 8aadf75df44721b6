#include <array>
#include <cstddef>
#include <cstring>

#include "plugin/format/tga/read/ReadSteps.h"
#include "plugin/format/tga/read/TgaLayout.h"

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#include <tmmintrin.h>
#define TGA_BYTE_SHUFFLE 1
#endif

namespace tga {
namespace {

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
// Indexes in 64 bits, so that 2 i and 3 i cannot wrap and become pointer steps.
void Expand16Row(const uint8_t* from, uint8_t* to, uint32_t pixels) {
    size_t i = 0;
    for (; i + 1 < pixels; ++i)
        Store3Of4(to + 3 * i, Widened16(from + 2 * i));
    Store3(to + 3 * i, Widened16(from + 2 * i));
}

void Expand16RowReversed(const uint8_t* from, uint8_t* to, uint32_t pixels) {
    const uint8_t* last = from + 2 * (size_t(pixels) - 1);
    size_t i = 0;
    for (; i + 1 < pixels; ++i)
        Store3Of4(to + 3 * i, Widened16(last - 2 * i));
    Store3(to + 3 * i, Widened16(last - 2 * i));
}

#ifdef TGA_BYTE_SHUFFLE
bool CanShuffle() {
    static const bool supported = __builtin_cpu_supports("ssse3");
    return supported;
}

// Five 24-bit pixels to a 16-byte step, host pixels front to back. Each load starts one byte
// before its five file pixels, so that the first load ends with the row; each store's last byte
// belongs to the next host pixel and is rewritten after it. Returns the pixels done.
__attribute__((target("ssse3"))) uint32_t ShuffleCopyReversed24(const uint8_t* from, uint8_t* to,
                                                                uint32_t pixels) {
    if (pixels < 6) return 0;
    const __m128i order = _mm_setr_epi8(13, 14, 15, 10, 11, 12, 7, 8, 9, 4, 5, 6, 1, 2, 3, -1);
    const uint32_t steps = (pixels - 1) / 5;
    const uint8_t* read = from + 3 * pixels - 16;
    uint8_t* write = to;
    for (uint32_t step = 0; step < steps; ++step, read -= 15, write += 15) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(read));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(write), _mm_shuffle_epi8(bytes, order));
    }
    return 5 * steps;
}

// Four 32-bit pixels to a step, file pixels front to back. Returns the pixels done.
__attribute__((target("ssse3"))) uint32_t ShuffleCopyReversed32(const uint8_t* from, uint8_t* to,
                                                                uint32_t pixels) {
    const uint32_t steps = pixels / 4;
    if (steps == 0) return 0;
    const uint8_t* read = from;
    uint8_t* write = to + 4 * pixels - 16;
    for (uint32_t step = 0; step < steps; ++step, read += 16, write -= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(read));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(write),
                         _mm_shuffle_epi32(bytes, _MM_SHUFFLE(0, 1, 2, 3)));
    }
    return 4 * steps;
}

// Swaps five pixels at each end of the unswapped middle per step. A 16-byte access takes one
// byte of the middle's next pixel along, which goes back unchanged, so the next step's loads
// are made before this step's stores: loading a byte just stored would stall on the store. The
// two ends stay apart while the middle holds 32 bytes. Returns the pixels done at each end.
__attribute__((target("ssse3"))) uint32_t ShuffleReverseInPlace24(uint8_t* row, uint32_t pixels) {
    const __m128i toLow = _mm_setr_epi8(13, 14, 15, 10, 11, 12, 7, 8, 9, 4, 5, 6, 1, 2, 3, -1);
    const __m128i toHigh = _mm_setr_epi8(-1, 12, 13, 14, 9, 10, 11, 6, 7, 8, 3, 4, 5, 0, 1, 2);
    const __m128i lastByte = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1);
    const __m128i firstByte = _mm_setr_epi8(-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    uint8_t* low = row;
    uint8_t* high = row + 3 * pixels;
    if (high - low < 32) return 0;
    __m128i front = _mm_loadu_si128(reinterpret_cast<const __m128i*>(low));
    __m128i back = _mm_loadu_si128(reinterpret_cast<const __m128i*>(high - 16));
    uint32_t done = 0;
    for (; high - low >= 32; low += 15, high -= 15, done += 5) {
        const __m128i nextFront = _mm_loadu_si128(reinterpret_cast<const __m128i*>(low + 15));
        const __m128i nextBack = _mm_loadu_si128(reinterpret_cast<const __m128i*>(high - 31));
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(low),
            _mm_or_si128(_mm_shuffle_epi8(back, toLow), _mm_and_si128(front, lastByte)));
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(high - 16),
            _mm_or_si128(_mm_shuffle_epi8(front, toHigh), _mm_and_si128(back, firstByte)));
        front = nextFront;
        back = nextBack;
    }
    return done;
}

// Four pixels at each end per step; returns the pixels done at each end.
__attribute__((target("ssse3"))) uint32_t ShuffleReverseInPlace32(uint8_t* row, uint32_t pixels) {
    uint8_t* low = row;
    uint8_t* high = row + 4 * pixels;
    uint32_t done = 0;
    for (; high - low >= 32; low += 16, high -= 16, done += 4) {
        const __m128i front = _mm_loadu_si128(reinterpret_cast<const __m128i*>(low));
        const __m128i back = _mm_loadu_si128(reinterpret_cast<const __m128i*>(high - 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(low),
                         _mm_shuffle_epi32(back, _MM_SHUFFLE(0, 1, 2, 3)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(high - 16),
                         _mm_shuffle_epi32(front, _MM_SHUFFLE(0, 1, 2, 3)));
    }
    return done;
}
#endif

// Past the wide steps, 24-bit pixels are reversed with four-byte moves, except at the two ends
// of the row, where a four-byte load or store would pass the row's end.
void CopyReversed24(const uint8_t* from, uint8_t* to, uint32_t pixels) {
    const uint8_t* last = from + 3 * (pixels - 1);
    uint32_t i = 0;
#ifdef TGA_BYTE_SHUFFLE
    if (CanShuffle()) i = ShuffleCopyReversed24(from, to, pixels);
#endif
    if (i == 0) {
        std::memcpy(to, last, 3);
        i = 1;
    }
    for (; i + 1 < pixels; ++i) {
        uint32_t pixel;
        std::memcpy(&pixel, last - 3 * i, 4);
        std::memcpy(to + 3 * i, &pixel, 4);
    }
    if (i < pixels) std::memcpy(to + 3 * i, last - 3 * i, 3);
}

// The wide steps take the file pixels from the front, leaving the last ones for the front of the
// host row.
void CopyReversed32(const uint8_t* from, uint8_t* to, uint32_t pixels) {
    uint32_t done = 0;
#ifdef TGA_BYTE_SHUFFLE
    if (CanShuffle()) done = ShuffleCopyReversed32(from, to, pixels);
#endif
    if (done < pixels) CopyReversed<4>(from + 4 * done, to, pixels - done);
}

// The wide steps swap the two ends of the row and leave its middle.
template <uint32_t kBytes>
void ReverseInPlaceWide(uint8_t* row, uint32_t pixels) {
    uint32_t done = 0;
#ifdef TGA_BYTE_SHUFFLE
    if (CanShuffle()) {
        done = kBytes == 3 ? ShuffleReverseInPlace24(row, pixels)
                           : ShuffleReverseInPlace32(row, pixels);
    }
#endif
    if (2 * done < pixels) ReverseInPlace<kBytes>(row + kBytes * done, pixels - 2 * done);
}

}  // namespace

void ConvertRow(const TargaGlobals* globals, const PixelKind& kind, const uint8_t* fileRow,
                uint8_t* hostRow) {
    const uint32_t bytes = globals->fileRowBytes;
    const uint32_t pixels = bytes / kind.fileBytes;
    const bool reversed = globals->rightToLeft != 0;
    switch (kind.conversion) {
        case PixelConversion::kComplement:
            reversed ? ComplementReversed(fileRow, hostRow, pixels)
                     : Complement(fileRow, hostRow, pixels);
            return;
        case PixelConversion::kWiden16:
            reversed ? Expand16RowReversed(fileRow, hostRow, pixels)
                     : Expand16Row(fileRow, hostRow, pixels);
            return;
        case PixelConversion::kCopy:
            if (!reversed) {
                std::memcpy(hostRow, fileRow, bytes);
                return;
            }
            switch (kind.fileBytes) {
                case 1:
                    CopyReversed<1>(fileRow, hostRow, pixels);
                    return;
                case 2:
                    CopyReversed<2>(fileRow, hostRow, pixels);
                    return;
                case 3:
                    CopyReversed24(fileRow, hostRow, pixels);
                    return;
                default:
                    CopyReversed32(fileRow, hostRow, pixels);
                    return;
            }
    }
}

void ConvertRowInPlace(const TargaGlobals* globals, const PixelKind& kind, uint8_t* hostRow) {
    const uint32_t bytes = globals->fileRowBytes;
    const uint32_t pixels = bytes / kind.fileBytes;
    const bool reversed = globals->rightToLeft != 0;
    switch (kind.conversion) {
        case PixelConversion::kComplement:
            if (reversed) ReverseInPlace<1>(hostRow, pixels);
            Complement(hostRow, hostRow, pixels);
            return;
        case PixelConversion::kWiden16: {
            // The file row fills the last two thirds of the host row; widening it front to back
            // writes pixel k at 3k to 3k + 3, below the next unread pixel at width + 2k + 2.
            uint8_t* fileRow = hostRow + (HostRowBytes(kind, bytes) - bytes);
            if (reversed) ReverseInPlace<2>(fileRow, pixels);
            Expand16Row(fileRow, hostRow, pixels);
            return;
        }
        case PixelConversion::kCopy:
            if (!reversed) return;
            switch (kind.fileBytes) {
                case 1:
                    ReverseInPlace<1>(hostRow, pixels);
                    return;
                case 2:
                    ReverseInPlace<2>(hostRow, pixels);
                    return;
                case 3:
                    ReverseInPlaceWide<3>(hostRow, pixels);
                    return;
                default:
                    ReverseInPlaceWide<4>(hostRow, pixels);
                    return;
            }
    }
}

}  // namespace tga
