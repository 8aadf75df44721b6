// The run-length encoder on its own: rows of pixels in, exact packet bytes out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "plugin/format/tga/write/EncodeRleRow.h"
#include "tests/write/WriteSupport.h"

namespace {

using tga::EncodeRleRow;
using tgatest::EncodeByDefinition;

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

namespace {

// Stretches of random length from a small palette, so that neighbouring stretches sometimes
// share a colour, and rows on either side of the limit.
TEST(EncodeRleRow, AgreesWithItsDefinitionOnRandomRows) {
    uint32_t state = 2024;
    auto next = [&state](uint32_t range) {
        state = state * 1103515245 + 12345;
        return (state >> 8) % range;
    };
    for (int trial = 0; trial < 3000; ++trial) {
        const int bpp = 1 + int(next(4));
        const int count = 1 + int(next(700));
        const uint32_t longest = 1 + next(trial % 3 == 0 ? 4 : 300);
        Bytes row;
        while (row.size() < size_t(count) * bpp) {
            const uint32_t colour = next(5);
            const Bytes pixel = Pixel(int(colour), bpp);
            for (uint32_t k = 1 + next(longest); k > 0 && row.size() < size_t(count) * bpp; --k) {
                row.insert(row.end(), pixel.begin(), pixel.end());
            }
        }
        SCOPED_TRACE(::testing::Message()
                     << "trial " << trial << ", " << count << " pixels of " << bpp << " bytes");
        const Bytes expected = EncodeByDefinition(row, count, bpp);
        Bytes out(size_t(count) * (1 + bpp));
        const int32_t length = EncodeRleRow(out.data(), 0, count, bpp, row.data());
        ASSERT_EQ(Bytes(out.begin(), out.begin() + std::max(length, 0)), expected);
    }
}

}  // namespace

namespace {

// Long rows in which a share of the pixels repeat their left neighbour and the rest are noise:
// on either side of the share where the first pass passes the limit, and with the share changing
// along the row, so that the count of changes must settle the row by itself, give up early, or
// leave it to the first pass.
TEST(EncodeRleRow, CountedChangesDecideAsTheFirstPassWould) {
    struct Stretch {
        int pixels;
        uint32_t repeatOneIn;  // 1: all equal; 0: none repeats
    };
    struct RowCase {
        const char* reason;
        std::vector<Stretch> stretches;
        bool raw;  // whether the row must come out as raw packets
    };
    const RowCase cases[] = {
        {"noise", {{3000, 0}}, true},
        {"an eighth repeat: still over the limit", {{8192, 8}}, true},
        {"a third repeat: within the limit", {{4000, 3}}, false},
        {"flat", {{5000, 1}}, false},
        {"flat start, noisy rest: the probe leaves it to the first pass",
         {{400, 1}, {4000, 0}},
         true},
        {"noisy start, flat rest: the count gives up", {{700, 0}, {4000, 1}}, false},
        {"noisy start, a short flat end: over the limit", {{2900, 0}, {100, 1}}, true},
        {"just long enough to count", {{513, 0}}, true},
        {"too short to count", {{511, 0}}, true},
    };
    uint32_t state = 77;
    auto next = [&state] {
        state = state * 1664525 + 1013904223;
        return state >> 8;
    };
    for (const RowCase& c : cases) {
        for (int bpp : {3, 4}) {
            SCOPED_TRACE(::testing::Message() << c.reason << ", " << bpp << " bytes a pixel");
            Bytes row;
            for (const Stretch& s : c.stretches) {
                for (int k = 0; k < s.pixels; ++k) {
                    const bool repeat =
                        !row.empty() && s.repeatOneIn != 0 && next() % s.repeatOneIn == 0;
                    for (int i = 0; i < bpp; ++i) {
                        row.push_back(repeat ? row[row.size() - size_t(bpp)] : uint8_t(next()));
                    }
                }
            }
            const int count = int(row.size()) / bpp;
            const Bytes expected = EncodeByDefinition(row, count, bpp);
            const bool raw = expected[0] < 0x80 &&
                             expected.size() == size_t(count * bpp) + size_t(count + 127) / 128;
            ASSERT_EQ(raw, c.raw) << "the row is not of the kind the case means";
            Bytes out(size_t(count) * (1 + bpp));
            const int32_t length = EncodeRleRow(out.data(), 0, count, bpp, row.data());
            ASSERT_EQ(Bytes(out.begin(), out.begin() + std::max(length, 0)), expected);
        }
    }
}

}  // namespace
