#include "plugin/format/tga/write/EncodeRleRow.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "plugin/format/tga/read/TgaLayout.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TGA_SSE2 1
#endif

namespace tga {
namespace {

// The first pass gives up as soon as its length passes the limit: the length only grows, so
// from then on the raw rewrite is certain.
constexpr int64_t kOverLimit = -1;

uint8_t RunHeader(int32_t n) {
    return n == 1 ? 0 : uint8_t(kTgaRunPacket | (n - 1));
}

// A 3- or 4-byte pixel as one number, so that neighbours compare in one step. Only the
// pixel's own bytes are read: the row's last pixel ends at the end of the caller's row.
template <int32_t Bpp>
uint32_t LoadPixel(const uint8_t* p) {
    if constexpr (Bpp == 4) {
        uint32_t value;
        std::memcpy(&value, p, 4);
        return value;
    } else {
        static_assert(Bpp == 3);
        uint16_t low;
        std::memcpy(&low, p, 2);
        return low | uint32_t(p[2]) << 16;
    }
}

uint64_t LoadWord(const uint8_t* p) {
    uint64_t value;
    std::memcpy(&value, p, 8);
    return value;
}

// The end of a run whose pixels up to `end` (exclusive) are known to be equal, extended as
// far as `last` (exclusive) at most. The bytes of a run repeat every Bpp bytes, so eight of them
// are compared with the eight one pixel before at a time, then the remaining pixels one by one.
template <int32_t Bpp>
int32_t ExtendRun(const uint8_t* in, int32_t end, int32_t last) {
    size_t at = size_t(end) * Bpp;
    const size_t stop = size_t(last) * Bpp;
    while (stop - at >= 8 && LoadWord(in + at) == LoadWord(in + at - Bpp))
        at += 8;
    end = int32_t(at / Bpp);
    const uint32_t value = LoadPixel<Bpp>(in + size_t(end - 1) * Bpp);
    while (end < last && LoadPixel<Bpp>(in + size_t(end) * Bpp) == value)
        ++end;
    return end;
}

// A one-pixel raw packet: its header byte 0, then the pixel. The 4-byte pixel's packet is
// stored as eight bytes, whose last three the next packet overwrites; the caller keeps the last
// pixel of the row out of this, so the store stays inside the worst case of the first pass.
template <int32_t Bpp>
void StoreSingle(uint8_t* packet, uint32_t value) {
    if constexpr (Bpp == 3) {
        const uint32_t word = value << 8;
        std::memcpy(packet, &word, 4);
    } else {
        const uint64_t word = uint64_t(value) << 8;
        std::memcpy(packet, &word, 8);
    }
}

// Every pixel of 3 or 4 bytes begins before the row's last byte, so each may join a run.
template <int32_t Bpp>
int64_t EncodeRuns(std::span<uint8_t> out, std::span<const uint8_t> row, int64_t limit) {
    constexpr int32_t kPacketBytes = 1 + Bpp;
    const uint8_t* in = row.data();
    uint8_t* packet = out.data();
    const int32_t count = int32_t(row.size() / Bpp);
    int64_t written = 0;
    int32_t pixel = 0;
    uint32_t value = LoadPixel<Bpp>(in);
    while (pixel < count) {
        // Pixels unlike their right neighbour, as many as fit within the limit: the common
        // case of a photograph, kept to a tight loop.
        const int64_t room = (limit - written) / kPacketBytes;
        const int32_t singlesEnd = int32_t(std::min<int64_t>(count - 1, pixel + room));
        const int32_t singlesFrom = pixel;
        uint32_t next = value;
        while (pixel < singlesEnd &&
               (next = LoadPixel<Bpp>(in + size_t(pixel + 1) * Bpp)) != value) {
            StoreSingle<Bpp>(packet, value);
            packet += kPacketBytes;
            ++pixel;
            value = next;
        }
        written += int64_t(pixel - singlesFrom) * kPacketBytes;

        // A run, the row's last pixel, or the packet that passes the limit.
        const int32_t last = std::min(count, pixel + kRunPixelsMax);  // past the last to join
        int32_t end = pixel + 1;
        next = end < count ? LoadPixel<Bpp>(in + size_t(end) * Bpp) : 0;
        if (end < last && next == value) {
            end = ExtendRun<Bpp>(in, end + 1, last);
            next = end < count ? LoadPixel<Bpp>(in + size_t(end) * Bpp) : 0;
        }
        packet[0] = RunHeader(end - pixel);
        std::memcpy(packet + 1, &value, Bpp);
        packet += kPacketBytes;
        written += kPacketBytes;
        if (written > limit) return kOverLimit;
        pixel = end;
        value = next;
    }
    return written;
}

// Any other pixel size. A run may only take in a pixel that begins before the row's last
// byte, which keeps the last of a row of 1-byte pixels out of any run.
int64_t EncodeRunsAnySize(std::span<uint8_t> out, std::span<const uint8_t> row, int32_t bpp,
                          int64_t limit) {
    const size_t size = size_t(bpp);
    const size_t lastByte = row.size() - 1;
    const int32_t count = int32_t(row.size() / size);
    int64_t written = 0;
    int32_t done = 0;
    size_t offset = 0;  // of the current pixel
    while (done < count) {
        int32_t n = 1;
        while (n < kRunPixelsMax && offset + size < lastByte &&
               std::memcmp(&row[offset + size], &row[offset], size) == 0) {
            offset += size;
            ++n;
        }
        out[size_t(written)] = RunHeader(n);
        std::memcpy(&out[size_t(written) + 1], &row[offset], size);
        written += 1 + bpp;
        done += n;
        offset += size;
        if (written > limit) return kOverLimit;
    }
    return written;
}

// Every stretch of equal pixels is at least one packet of the first pass, and a new stretch
// begins at every pixel unlike its left neighbour: with c such pixels the first pass writes at
// least (c + 1) x (1 + bpp) bytes. Counting them is much cheaper than the pass itself, so a row
// whose count already passes the limit goes straight to raw packets.
constexpr int32_t kProbePairs = 256;        // the first pairs looked at, or a sixteenth of the row
constexpr int32_t kCountBlockPairs = 1024;  // pairs counted between two tests of the bound

uint64_t CountBits(uint64_t x) {
    x -= x >> 1 & 0x5555555555555555;
    x = (x & 0x3333333333333333) + (x >> 2 & 0x3333333333333333);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0F;
    return x * 0x0101010101010101 >> 56;
}

// Of the pixels from + 1 to to (inclusive), those unlike their left neighbour.
template <int32_t Bpp>
int64_t CountChanges(const uint8_t* in, int32_t from, int32_t to) {
    int64_t changes = 0;
    int32_t k = from;
#ifdef TGA_SSE2
    // Sixteen pixels a step against the sixteen before them: a bit for every unequal byte, then
    // one bit for every pixel with any unequal byte.
    constexpr uint64_t kFirstBitOfPixel = Bpp == 3 ? 0x249249249249 : 0x1111111111111111;
    constexpr uint64_t kStepBits = Bpp == 3 ? 0xFFFFFFFFFFFF : ~uint64_t(0);
    for (; to - k >= 16; k += 16) {
        const uint8_t* left = in + size_t(k) * Bpp;
        uint64_t equal = 0;
        for (int32_t part = 0; part < Bpp; ++part) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(left + 16 * part));
            const __m128i b =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(left + Bpp + 16 * part));
            equal |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)))) << (16 * part);
        }
        const uint64_t unequal = ~equal & kStepBits;
        uint64_t any = unequal | unequal >> 1 | unequal >> 2;
        if constexpr (Bpp == 4) any |= unequal >> 3;
        changes += int64_t(CountBits(any & kFirstBitOfPixel));
    }
#endif
    for (; k < to; ++k) {
        const uint8_t* left = in + size_t(k) * Bpp;
        changes += LoadPixel<Bpp>(left) != LoadPixel<Bpp>(left + Bpp) ? 1 : 0;
    }
    return changes;
}

// True when the first pass is certain to pass the limit. Rows whose first pixels change less
// often than that needs are left to the first pass at once, so flat content pays only for the
// probe; the count stops as soon as the bound settles the question either way.
template <int32_t Bpp>
bool CertainlyOverLimit(const uint8_t* in, int32_t count, int64_t limit) {
    constexpr int64_t kPacketBytes = 1 + Bpp;
    const int32_t pairs = count - 1;
    if (pairs < 2 * kProbePairs) return false;
    const int32_t probe = std::max(kProbePairs, pairs / 16);
    int64_t changes = CountChanges<Bpp>(in, 0, probe);
    if ((changes * pairs / probe + 1) * kPacketBytes <= limit) return false;
    for (int32_t k = probe; k < pairs;) {
        if ((changes + 1) * kPacketBytes > limit) return true;
        if ((changes + (pairs - k) + 1) * kPacketBytes <= limit) return false;
        const int32_t end = std::min(pairs, k + kCountBlockPairs);
        changes += CountChanges<Bpp>(in, k, end);
        k = end;
    }
    return (changes + 1) * kPacketBytes > limit;
}

// Plain raw packets of up to 128 pixels.
int64_t EncodeRaw(std::span<uint8_t> out, std::span<const uint8_t> row, int32_t bpp) {
    const size_t packetBytes = size_t(kTgaPacketPixels) * size_t(bpp);
    size_t written = 0;
    for (size_t offset = 0; offset < row.size(); offset += packetBytes) {
        const size_t bytes = std::min(packetBytes, row.size() - offset);
        out[written] = uint8_t(bytes / size_t(bpp) - 1);
        std::memcpy(&out[written + 1], &row[offset], bytes);
        written += 1 + bytes;
    }
    return int64_t(written);
}

}  // namespace

int32_t EncodeRleRow(uint8_t* out, uint32_t, int32_t count, int32_t bpp, const uint8_t* in) {
    if (count <= 0 || bpp <= 0) return 0;
    const std::span<const uint8_t> row(in, size_t(count) * size_t(bpp));
    const std::span<uint8_t> packets(out, size_t(count) * (size_t(bpp) + 1));
    const int64_t limit = int64_t(count) * bpp + count / kRleSlackPixelsPerByte;
    int64_t written;
    switch (bpp) {
        case 3:
            written = CertainlyOverLimit<3>(in, count, limit) ? kOverLimit
                                                              : EncodeRuns<3>(packets, row, limit);
            break;
        case 4:
            written = CertainlyOverLimit<4>(in, count, limit) ? kOverLimit
                                                              : EncodeRuns<4>(packets, row, limit);
            break;
        default:
            written = EncodeRunsAnySize(packets, row, bpp, limit);
            break;
    }
    if (written == kOverLimit) written = EncodeRaw(packets, row, bpp);
    return int32_t(written);
}

}  // namespace tga
