// The largest image a TGA file can hold converts in a few megabytes: every chunk goes to the
// output as it arrives. Measured as the program's peak resident memory.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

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

namespace {

// A batch to PNG takes about a megabyte for each file under way, as the README says: eight
// files at once take at most a few megabytes more than one at a time.
TEST(Memory, ABatchTakesAboutAMegabyteAThread) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's own memory hides the program's";
#endif
    constexpr int16_t kWidth = 1500, kHeight = 1500;
    TempDir dir;
    std::mt19937 noise(3);
    std::vector<std::string> files;
    for (int i = 0; i < 8; ++i) {
        // Written a row at a time: a whole image in the test's own memory would stay in it,
        // and a child's peak counts what it shares with its parent before it becomes tgahost.
        const std::string name = "n" + std::to_string(i) + ".tga";
        ASSERT_TRUE(dir.Write(name, TgaBuilder().Size(kWidth, kHeight).Descriptor(0x20).Build()));
        std::ofstream out(dir.Path(name), std::ios::binary | std::ios::app);
        std::vector<char> row(size_t(kWidth) * 3);
        for (int y = 0; y < kHeight; ++y) {
            for (char& byte : row)
                byte = char(noise());
            out.write(row.data(), std::streamsize(row.size()));
        }
        out.close();
        ASSERT_FALSE(out.fail());
        files.push_back(dir.Path(name));
    }
    long peak[2] = {0, 0};
    const char* jobs[2] = {"1", "8"};
    for (int run = 0; run < 2; ++run) {
        std::vector<std::string> args = {"convert",
                                         "-j",
                                         jobs[run],
                                         "--to",
                                         "png",
                                         "-o",
                                         dir.Path(std::string("out") + jobs[run])};
        args.insert(args.end(), files.begin(), files.end());
        tgatest::Outcome outcome = RunTgahost(args);
        ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
        peak[run] = outcome.maxRssKiB;
        std::printf("[ measured ] 8 files of %d x %d to PNG, -j %s: peak %ld KiB\n", kWidth,
                    kHeight, jobs[run], peak[run]);
    }
    EXPECT_EQ(dir.Read("out1/n7.png"), dir.Read("out8/n7.png")) << "the same files either way";
    EXPECT_LT(peak[1] - peak[0], 7 * 2 * 1024L) << "under 2 MB for each further thread";
}

}  // namespace
