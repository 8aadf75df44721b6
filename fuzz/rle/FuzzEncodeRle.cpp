// Fuzz target: the run-length encoder on any row. The first byte picks the pixel size (3 and 4
// as the writer uses, 1 and 2 as the encoder also takes), the rest is the row. The packets go
// into a block of exactly the worst case, count x (1 + bpp) bytes, so that a store past it is
// caught; they must decode back to the row, and be the very bytes that the plain two-pass rule
// gives (runs of up to 120 equal pixels and single raw pixels, rewritten as raw packets of up to
// 128 pixels when that is longer than count x bpp + count / 127).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/rle/RleRule.h"
#include "plugin/format/tga/write/EncodeRleRow.h"

namespace {

constexpr int32_t kPixelSizes[] = {3, 4, 1, 2};

[[noreturn]] void Fault(const char* what, int32_t count, int32_t bpp) {
    std::fprintf(stderr, "rle: %s (%d pixels of %d bytes)\n", what, count, bpp);
    std::abort();
}

// The packets as a reader takes them: every packet whole, no pixel beyond the row's last.
std::vector<uint8_t> Decode(const uint8_t* packets, int32_t length, int32_t count, int32_t bpp) {
    std::vector<uint8_t> row;
    int32_t at = 0;
    while (at < length) {
        const uint8_t header = packets[at++];
        const int32_t pixels = (header & 0x7F) + 1;
        if (int64_t(row.size()) / bpp + pixels > count)
            Fault("a packet past the row's end", count, bpp);
        if (header & 0x80) {
            if (length - at < bpp) Fault("a run packet cut short", count, bpp);
            for (int32_t i = 0; i < pixels; ++i)
                row.insert(row.end(), packets + at, packets + at + bpp);
            at += bpp;
        } else {
            if (length - at < pixels * bpp) Fault("a raw packet cut short", count, bpp);
            row.insert(row.end(), packets + at, packets + at + pixels * bpp);
            at += pixels * bpp;
        }
    }
    return row;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 + 1) return 0;  // a row of at least one byte
    const int32_t bpp = kPixelSizes[data[0] % 4];
    const int32_t count = int32_t((size - 1) / size_t(bpp));
    if (count == 0) return 0;
    // The row in a block of its own exact size, so that a read past its end is caught.
    const size_t rowBytes = size_t(count) * size_t(bpp);
    std::unique_ptr<uint8_t[]> row(new uint8_t[rowBytes]);
    std::memcpy(row.get(), data + 1, rowBytes);
    const size_t worstCase = size_t(count) * size_t(1 + bpp);
    std::unique_ptr<uint8_t[]> out(new uint8_t[worstCase]);

    const int32_t length =
        tga::EncodeRleRow(out.get(), uint32_t(rowBytes * 2), count, bpp, row.get());
    if (length < 0 || size_t(length) > worstCase)
        Fault("a length outside the worst case", count, bpp);
    if (std::memcmp(row.get(), data + 1, rowBytes) != 0) Fault("the row was changed", count, bpp);

    const std::vector<uint8_t> decoded = Decode(out.get(), length, count, bpp);
    if (decoded.size() != rowBytes || std::memcmp(decoded.data(), row.get(), rowBytes) != 0) {
        Fault("the packets do not decode to the row", count, bpp);
    }
    const std::vector<uint8_t> expected = tgafuzz::RlePacketsByRule(row.get(), count, bpp);
    if (expected.size() != size_t(length) ||
        std::memcmp(expected.data(), out.get(), expected.size()) != 0) {
        Fault("packets other than the rule's", count, bpp);
    }
    return 0;
}
