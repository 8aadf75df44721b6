// The run-length encoder on its own: rows of pixels in, exact packet bytes out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "plugin/format/tga/write/EncodeRleRow.h"

namespace {

using tga::EncodeRleRow;

using Bytes = std::vector<uint8_t>;

// Pairwise different 3-byte pixels, and a pixel value repeated.
Bytes Pixel(int k, int bpp = 3) {
    Bytes p;
    for (int i = 0; i < bpp; ++i)
        p.push_back(uint8_t(k * 7 + i * 50 + 1));
    return p;
}
Bytes Repeat(const Bytes& pixel, int n) {
    Bytes out;
    for (int i = 0; i < n; ++i)
        out.insert(out.end(), pixel.begin(), pixel.end());
    return out;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}
Bytes Packet(uint8_t header, const Bytes& pixels) {
    return Cat({{header}, pixels});
}
Bytes Different(int n, int bpp = 3) {
    Bytes out;
    for (int k = 0; k < n; ++k) {
        const Bytes p = Pixel(k, bpp);
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}
Bytes Slice(const Bytes& bytes, size_t from, size_t to) {
    return Bytes(bytes.begin() + from, bytes.begin() + to);
}

const Bytes A = Pixel(0), B = Pixel(1), C = Pixel(2), D = Pixel(3);

struct EncodeCase {
    const char* reason;
    int bpp;
    Bytes row;
    Bytes packets;
};

std::vector<EncodeCase> Cases() {
    std::vector<EncodeCase> cases = {
        {"an empty row writes nothing", 3, {}, {}},
        {"one pixel is above the limit 3 and is rewritten raw, to the same bytes", 3, A,
         Packet(0x00, A)},
        {"ten equal pixels are one run", 3, Repeat(A, 10), Packet(0x89, A)},
        {"runs stop at 120 pixels", 3, Repeat(A, 300),
         Cat({Packet(0xF7, A), Packet(0xF7, A), Packet(0xBB, A)})},
        {"the pixel after a full run is a raw packet of its own", 3, Repeat(A, 121),
         Cat({Packet(0xF7, A), Packet(0x00, A)})},
        {"exactly at the limit the packets are kept", 3, Cat({A, A, B, C}),
         Cat({Packet(0x81, A), Packet(0x00, B), Packet(0x00, C)})},
        {"above the limit the row becomes one raw packet", 3, Cat({A, B, C, D}),
         Packet(0x03, Cat({A, B, C, D}))},
        {"a run, then single pixels, within the limit", 3, Cat({Repeat(A, 5), B, C, D}),
         Cat({Packet(0x84, A), Packet(0x00, B), Packet(0x00, C), Packet(0x00, D)})},
        {"127 different pixels earn one byte of slack, not enough", 3, Different(127),
         Packet(0x7E, Different(127))},
        {"two equal 4-byte pixels", 4, Repeat(Pixel(0, 4), 2), Packet(0x81, Pixel(0, 4))},
        {"200 different 4-byte pixels are raw packets of 128 and 72", 4, Different(200, 4),
         Cat({Packet(0x7F, Slice(Different(200, 4), 0, 512)),
              Packet(0x47, Slice(Different(200, 4), 512, 800))})},
        {"the last of a row of 1-byte pixels joins no run",
         1,
         Bytes(5, 0x42),
         {0x83, 0x42, 0x00, 0x42}},
        {"129 different pixels, 128 in the first raw packet", 3, Different(129),
         Cat({Packet(0x7F, Slice(Different(129), 0, 384)), Packet(0x00, Pixel(128))})},
    };

    // 127 pairs of equal pixels, each pair unlike the next: 127 runs of 2 within 764 bytes.
    Bytes pairs, pairPackets;
    for (int k = 0; k < 127; ++k) {
        pairs = Cat({pairs, Pixel(k), Pixel(k)});
        pairPackets = Cat({pairPackets, Packet(0x81, Pixel(k))});
    }
    cases.push_back({"127 pairs are 127 runs of 2", 3, pairs, pairPackets});
    return cases;
}

TEST(EncodeRleRow, TableOfRows) {
    for (const EncodeCase& c : Cases()) {
        SCOPED_TRACE(c.reason);
        const int count = int(c.row.size()) / c.bpp;
        // Room for the worst case and a guard beyond it that must stay untouched.
        const size_t room = size_t(count) * (1 + c.bpp);
        Bytes out(room + 16, 0xEE);
        const int32_t length =
            EncodeRleRow(out.data(), uint32_t(count * c.bpp * 2), count, c.bpp, c.row.data());
        ASSERT_EQ(length, int32_t(c.packets.size()));
        EXPECT_EQ(Bytes(out.begin(), out.begin() + length), c.packets);
        EXPECT_EQ(Bytes(out.begin() + room, out.end()), Bytes(16, 0xEE));
    }
}

TEST(EncodeRleRow, NegativeCountWritesNothing) {
    Bytes out(8, 0xEE);
    EXPECT_EQ(EncodeRleRow(out.data(), 8, -3, 3, A.data()), 0);
    EXPECT_EQ(out, Bytes(8, 0xEE));
}

// The first pass may stop once it passes the limit; whatever follows in the row, the result
// is the raw rewrite of the whole row.
TEST(EncodeRleRow, StoppingEarlyStillRewritesTheWholeRow) {
    for (int runLength : {0, 2, 50, 119, 120}) {
        SCOPED_TRACE(runLength);
        const Bytes row = Cat({Different(400), Repeat(A, runLength)});
        const int count = int(row.size()) / 3;
        Bytes out(size_t(count) * 4, 0xEE);
        const int32_t length = EncodeRleRow(out.data(), 0, count, 3, row.data());
        // Raw packets: one header byte per 128 pixels or part of 128.
        const int packets = (count + 127) / 128;
        ASSERT_EQ(length, count * 3 + packets);
        size_t from = 0;
        for (int p = 0; p < packets; ++p) {
            const int n = std::min(128, count - p * 128);
            ASSERT_EQ(out[from], uint8_t(n - 1));
            EXPECT_TRUE(std::equal(row.begin() + p * 384, row.begin() + p * 384 + n * 3,
                                   out.begin() + from + 1));
            from += 1 + size_t(n) * 3;
        }
    }
}

}  // namespace
