// Run-length rows decoded through the loaded plug-in from packet streams drawn at random, so
// that packets end anywhere: inside a row, exactly at its end, across it, next to the end of a
// buffer fill, and short enough for the decoder's wide copies to reach past them; runs short
// and long, raw packets within one 64-byte block and beyond it. Every kind of pixel and both
// pixel orders, against a plain decoding of the same packets.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>

#include "tests/read/ReadHarness.h"

namespace {

using tgatest::Bytes;
using tgatest::ReadOutcome;
using tgatest::ReadThroughHost;
using tgatest::TgaBuilder;

uint8_t Widen(uint32_t five) {
    return uint8_t(five << 3 | five >> 2);
}

// A packet stream drawn at random and the pixels it stands for, in file order.
struct Stream {
    Bytes packets;
    Bytes pixels;
    int packetsInRows = 0;      // packets that begin and end inside one row
    int packetsEndingRows = 0;  // packets whose last pixel is a row's last
    int packetsAcrossRows = 0;  // packets that go on in the next row
    int shortRuns = 0;          // runs of up to four pixels, stored a pixel at a time
    int longRuns = 0;           // longer runs, stored in 16-byte steps
    int longRawPackets = 0;     // raw packets of more than 64 bytes, copied in several blocks
};

// Mostly short packets, as photographs give, with a long one now and then.
Stream DrawPackets(int width, int height, int bytesPerPixel, uint32_t variant) {
    std::mt19937 random(variant);
    Stream stream;
    const int64_t total = int64_t(width) * height;
    int64_t done = 0;
    while (done < total) {
        const int longest = random() % 8 == 0 ? 128 : 9;
        const int count = int(std::min<int64_t>(1 + random() % uint32_t(longest), total - done));
        const bool run = random() % 3 == 0;
        stream.packets.push_back(uint8_t((run ? 0x80 : 0) | (count - 1)));
        Bytes value(static_cast<size_t>(bytesPerPixel), 0);
        for (int k = 0; k < count; ++k) {
            if (!run || k == 0) {
                for (uint8_t& byte : value)
                    byte = uint8_t(random());
                if (!run) stream.packets.insert(stream.packets.end(), value.begin(), value.end());
            }
            stream.pixels.insert(stream.pixels.end(), value.begin(), value.end());
        }
        if (run) stream.packets.insert(stream.packets.end(), value.begin(), value.end());
        if (run) {
            ++(count <= 4 ? stream.shortRuns : stream.longRuns);
        } else if (count * bytesPerPixel > 64) {
            ++stream.longRawPackets;
        }
        const int64_t first = done, last = done + count - 1;
        if (first / width != last / width) {
            ++stream.packetsAcrossRows;
        } else if (last % width == width - 1) {
            ++stream.packetsEndingRows;
        } else {
            ++stream.packetsInRows;
        }
        done += count;
    }
    return stream;
}

struct Case {
    const char* reason;
    uint8_t type;   // 9 colour-mapped, 10 true colour, 11 grey
    uint8_t depth;  // of the file's pixels
    uint8_t descriptor;
    int width;
};

constexpr uint8_t kTopLeft = 0x20, kTopRight = 0x30, kBottomRight = 0x10;
constexpr int kTallest = 30000;  // the tallest image the plug-in takes

TEST(RlePackets, DecodedAsPlainlyAsTheyAreDrawn) {
    const Case cases[] = {
        {"24-bit, the common photo", 10, 24, kTopLeft, 701},
        {"32-bit with alpha", 10, 32, kTopLeft | 8, 333},
        {"24-bit right to left, reversed after decoding", 10, 24, kTopRight, 517},
        {"32-bit right to left and bottom up", 10, 32, kBottomRight | 8, 250},
        {"16-bit, widened from the row's place at the end of the host row", 10, 16, kTopLeft, 613},
        {"16-bit right to left", 10, 16, kTopRight, 97},
        {"colour-mapped, indexes complemented", 9, 8, kTopLeft, 1001},
        {"colour-mapped right to left", 9, 8, kTopRight, 389},
        {"grey", 11, 8, kTopLeft, 1500},
        {"a row narrower than a packet", 10, 24, kTopLeft, 5},
        {"one pixel a row", 9, 8, kTopRight, 1},
    };
    // Every kind of the kit's table of the reader's rows is among the cases.
    for (const tgahost::row_path::KindPath& row : tgahost::row_path::kKindPaths) {
        EXPECT_TRUE(std::any_of(std::begin(cases), std::end(cases),
                                [&row](const Case& c) {
                                    return c.type - tgahost::kTgaRleTypeOffset == row.kind &&
                                           c.depth == row.depth;
                                }))
            << "no case of image kind " << int(row.kind) << ", " << int(row.depth) << " bits";
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const int bytes = int(tgahost::row_path::FileBytesOf(
            uint8_t(c.type - tgahost::kTgaRleTypeOffset), uint8_t(c.depth)));
        // Over 128 KiB of packets, so that the read buffer is filled again inside packets.
        const int height =
            int(std::min<int64_t>(kTallest, (300000 / bytes + c.width - 1) / c.width));
        const Stream stream = DrawPackets(c.width, height, bytes, uint32_t(c.width) * 7 + bytes);
        if (height < kTallest) {
            ASSERT_GT(stream.packets.size(), size_t(tgahost::reader::kReadBufferSize));
        }
        EXPECT_GT(stream.packetsAcrossRows, 0);
        EXPECT_GT(stream.shortRuns, 0);
        EXPECT_GT(stream.longRuns, 0);
        EXPECT_GT(stream.longRawPackets, 0);
        if (c.width > 128) {
            EXPECT_GT(stream.packetsInRows, 0);
            EXPECT_GT(stream.packetsEndingRows, 0);
        }

        TgaBuilder builder;
        builder.Type(c.type).Depth(c.depth).Size(int16_t(c.width), int16_t(height));
        builder.Descriptor(c.descriptor).Pixels(stream.packets);
        if (c.type == 9) {
            Bytes entries;
            for (int k = 0; k < 256; ++k)
                entries.insert(entries.end(), {uint8_t(k), uint8_t(k), uint8_t(k)});
            builder.Map(0, 256, 24, entries);
        }
        const ReadOutcome outcome = ReadThroughHost(builder.Build());
        ASSERT_EQ(outcome.code, 0);

        const bool bottomUp = (c.descriptor & 0x20) == 0;
        const bool rightToLeft = (c.descriptor & 0x10) != 0;
        const int hostBytes = bytes == 2 ? 3 : bytes;
        Bytes expected(size_t(c.width) * height * hostBytes);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const int fileRow = bottomUp ? height - 1 - y : y;
                const int fileColumn = rightToLeft ? c.width - 1 - x : x;
                const uint8_t* file =
                    &stream.pixels[(size_t(fileRow) * c.width + fileColumn) * bytes];
                uint8_t* host = &expected[(size_t(y) * c.width + x) * hostBytes];
                if (bytes == 2) {
                    const uint32_t word = file[0] | uint32_t(file[1]) << 8;
                    host[0] = Widen(word >> 10 & 31);
                    host[1] = Widen(word >> 5 & 31);
                    host[2] = Widen(word & 31);
                } else if (bytes == 1) {
                    host[0] = c.type == 9 ? uint8_t(~file[0]) : file[0];
                } else {
                    // The host receives red, green, blue (and alpha).
                    host[0] = file[2];
                    host[1] = file[1];
                    host[2] = file[0];
                    if (bytes == 4) host[3] = file[3];
                }
            }
        }
        ASSERT_EQ(outcome.image.size(), expected.size());
        for (size_t at = 0; at < expected.size(); ++at) {
            ASSERT_EQ(outcome.image[at], expected[at])
                << "row " << at / (size_t(c.width) * hostBytes) << ", byte "
                << at % (size_t(c.width) * hostBytes);
        }
    }
}

}  // namespace
