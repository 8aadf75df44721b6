#include "plugin/format/tga/write/EncodeRleRow.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "plugin/format/tga/read/TgaLayout.h"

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

// Every pixel of 3 or 4 bytes begins before the row's last byte, so each may join a run.
template <int32_t Bpp>
int64_t EncodeRuns(std::span<uint8_t> out, std::span<const uint8_t> row, int64_t limit) {
    const uint8_t* in = row.data();
    uint8_t* packet = out.data();
    const int32_t count = int32_t(row.size() / Bpp);
    int64_t written = 0;
    int32_t pixel = 0;
    uint32_t value = LoadPixel<Bpp>(in);
    while (pixel < count) {
        int32_t n = 1;
        uint32_t next = 0;
        while (++pixel < count && (next = LoadPixel<Bpp>(in + pixel * Bpp)) == value &&
               n < kRunPixelsMax) {
            ++n;
        }
        if constexpr (Bpp == 3) {
            // The header byte and the pixel's three bytes fill one little-endian word.
            const uint32_t word = RunHeader(n) | value << 8;
            std::memcpy(packet, &word, 4);
        } else {
            packet[0] = RunHeader(n);
            std::memcpy(packet + 1, &value, 4);
        }
        packet += 1 + Bpp;
        written += 1 + Bpp;
        if (written > limit) return kOverLimit;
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
            written = EncodeRuns<3>(packets, row, limit);
            break;
        case 4:
            written = EncodeRuns<4>(packets, row, limit);
            break;
        default:
            written = EncodeRunsAnySize(packets, row, bpp, limit);
            break;
    }
    if (written == kOverLimit) written = EncodeRaw(packets, row, bpp);
    return int32_t(written);
}

}  // namespace tga
