// The largest image a TGA file can hold converts in a few megabytes: every chunk goes to the
// output as it arrives. Measured as the program's peak resident memory.
#include <gtest/gtest.h>

#include "tests/cli/CliSupport.h"
#include "tests/support/TgaBuilder.h"

namespace {

using tgatest::Bytes;
using tgatest::RunTgahost;
using tgatest::TempDir;
using tgatest::TgaBuilder;

constexpr int kSide = 30000;
constexpr long kFewMegabytesKiB = 16 * 1024;

// A grey picture of 30000 x 30000, run-length encoded a row at a time: 14 MB of file for
// 900 MB of pixels, stored in either row order.
Bytes HugeGrey(uint8_t descriptor) {
    Bytes row;
    for (int left = kSide; left > 0; left -= 128) {
        int run = left < 128 ? left : 128;
        row.push_back(uint8_t(0x80 | (run - 1)));
        row.push_back(uint8_t(left / 128));
    }
    Bytes pixels;
    pixels.reserve(row.size() * kSide);
    for (int y = 0; y < kSide; ++y)
        pixels.insert(pixels.end(), row.begin(), row.end());
    return TgaBuilder()
        .Type(11)
        .Depth(8)
        .Size(kSide, kSide)
        .Descriptor(descriptor)
        .Pixels(pixels)
        .Build();
}

TEST(Memory, LargestImageConvertsInAFewMegabytes) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's own memory hides the program's";
#endif
    struct Case {
        const char* why;
        uint8_t descriptor;
        const char* out;
    };
    const Case cases[] = {
        {"top down into PNG: encoded as the chunks come", 0x20, "huge.png"},
        {"bottom up into PNG: spooled to disk, then encoded", 0x00, "huge.png"},
        {"bottom up into PGM: each chunk written in place", 0x00, "huge.pgm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TempDir dir;
        ASSERT_TRUE(dir.Write("huge.tga", HugeGrey(c.descriptor)));
        tgatest::Outcome outcome = RunTgahost({"convert", dir.Path("huge.tga"), dir.Path(c.out)});
        ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
        EXPECT_LT(outcome.maxRssKiB, kFewMegabytesKiB);
        std::printf("[ measured ] %s: peak %ld KiB\n", c.why, outcome.maxRssKiB);
        EXPECT_TRUE(dir.Exists(c.out));
    }
}

}  // namespace
