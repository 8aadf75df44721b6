// The pictures that a save starts from, sample for sample in the TGA file written: Netpbm files
// of every depth large enough to be read in several blocks, and 16-bit samples of PNG, PAM and
// PPM files rounded to the nearest 8-bit value rather than cut to their high byte.
#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/cli/CliSupport.h"
#include "tests/support/TgaBuilder.h"

namespace {

using tgatest::Bytes;
using tgatest::Concat;
using tgatest::RunTgahost;
using tgatest::TempDir;
using tgatest::Text;

constexpr size_t kTgaHeaderBytes = 18;

// Converts `name` (holding `input`) to TGA and returns the pixels of the file written: blue,
// green, red (and alpha), top down, as the writer stores them.
Bytes SavedPixels(const TempDir& dir, const std::string& name, const Bytes& input) {
    if (!input.empty() && !dir.Write(name, input)) return {};
    tgatest::Outcome outcome = RunTgahost({"convert", dir.Path(name), dir.Path("out.tga")});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    Bytes tga = dir.Read("out.tga");
    if (tga.size() < kTgaHeaderBytes) return {};
    return Bytes(tga.begin() + kTgaHeaderBytes, tga.end());
}

// The rounding every 16-bit source must follow.
uint8_t Rounded(uint32_t v) {
    return uint8_t((v * 255 + 32767) / 65535);
}

// 0x807F and 0x8080 sit either side of a half step; 0x00FF and 0xFF00 round away from their
// high byte; 0xFFFF and 0x0080 are the ends.
const std::vector<uint16_t> kSamples = {0x807F, 0x8080, 0xFFFF, 0x0080, 0x00FF, 0xFF00};

// The TGA pixels that kSamples, taken three at a time as red, green and blue, must give.
Bytes RoundedTgaPixels() {
    Bytes pixels;
    for (size_t i = 0; i < kSamples.size(); i += 3) {
        pixels.insert(pixels.end(),
                      {Rounded(kSamples[i + 2]), Rounded(kSamples[i + 1]), Rounded(kSamples[i])});
    }
    return pixels;
}

Bytes BigEndian(const std::vector<uint16_t>& samples) {
    Bytes bytes;
    for (uint16_t v : samples)
        bytes.insert(bytes.end(), {uint8_t(v >> 8), uint8_t(v)});
    return bytes;
}

// A 16-bit RGB PNG of kSamples, written by libpng itself.
bool WriteSixteenBitPng(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    bool written = false;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, png_uint_32(kSamples.size() / 3), 1, 16, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        Bytes row = BigEndian(kSamples);
        png_write_row(png, row.data());
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && written;
}

TEST(PictureSource, SixteenBitSamplesRoundToTheNearestEightBitValue) {
    // The cases mean something only where rounding and the high byte disagree.
    int differ = 0;
    for (uint16_t v : kSamples)
        differ += Rounded(v) != v >> 8 ? 1 : 0;
    ASSERT_GE(differ, 2);

    TempDir dir;
    const std::string width = std::to_string(kSamples.size() / 3);
    ASSERT_TRUE(WriteSixteenBitPng(dir.Path("deep.png")));
    struct Case {
        const char* why;
        const char* name;
        Bytes input;  // empty: the file is there already
    };
    const Case cases[] = {
        {"PNG of 16-bit RGB", "deep.png", {}},
        {"PAM of maxval 65535", "deep.pam",
         Concat(Text("P7\nWIDTH " + width +
                     "\nHEIGHT 1\nDEPTH 3\nMAXVAL 65535\nTUPLTYPE RGB\n"
                     "ENDHDR\n"),
                BigEndian(kSamples))},
        {"PPM of maxval 65535", "deep.ppm",
         Concat(Text("P6\n" + width + " 1\n65535\n"), BigEndian(kSamples))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(SavedPixels(dir, c.name, c.input), RoundedTgaPixels());
    }
}

// Pictures of more than a megabyte, so that their rows are read in several blocks and a block
// ends in the middle of the picture; each pixel is checked against what it must become.
TEST(PictureSource, NetpbmRowsOfEveryDepthAcrossBlocks) {
    const int width = 1001, height = 1100;
    // The sample of channel c (0 to depth - 1) of pixel x of row y, before scaling.
    const auto sampleAt = [](int x, int y, int c, uint32_t maxval) {
        return uint32_t(x * 7 + y * 13 + c * 101) % (maxval + 1);
    };
    struct Case {
        const char* why;
        const char* name;
        int depth;        // samples a pixel in the file
        uint32_t maxval;  // above 255: two bytes a sample
        int tgaBytes;     // bytes a pixel in the TGA written: 3, or 4 with alpha
    };
    const Case cases[] = {
        {"RGB served where it lies in the block", "rgb.pam", 3, 255, 3},
        {"RGB and alpha served in place", "rgba.pam", 4, 255, 4},
        {"PPM of RGB", "rgb.ppm", 3, 255, 3},
        {"PGM grey expanded to RGB", "grey.pgm", 1, 255, 3},
        {"grey with alpha", "ga.pam", 2, 255, 4},
        {"maxval 100 scaled up", "low.ppm", 3, 100, 3},
        {"maxval 1000 in two bytes", "wide.pam", 4, 1000, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const int sampleBytes = c.maxval > 255 ? 2 : 1;
        const std::string name = c.name;
        const std::string extension = name.substr(name.size() - 3);
        std::string header;
        if (extension == "pam") {
            header = "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height) +
                     "\nDEPTH " + std::to_string(c.depth) + "\nMAXVAL " + std::to_string(c.maxval) +
                     "\nENDHDR\n";
        } else {
            header = std::string(extension == "pgm" ? "P5" : "P6") + "\n" + std::to_string(width) +
                     " " + std::to_string(height) + "\n" + std::to_string(c.maxval) + "\n";
        }
        Bytes file = Text(header);
        Bytes expected;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                uint8_t scaled[4];
                for (int s = 0; s < c.depth; ++s) {
                    const uint32_t v = sampleAt(x, y, s, c.maxval);
                    if (sampleBytes == 2) file.push_back(uint8_t(v >> 8));
                    file.push_back(uint8_t(v));
                    scaled[s] = uint8_t((v * 255 + c.maxval / 2) / c.maxval);
                }
                const bool grey = c.depth <= 2;
                expected.insert(expected.end(), {grey ? scaled[0] : scaled[2],
                                                 grey ? scaled[0] : scaled[1], scaled[0]});
                if (c.tgaBytes == 4) expected.push_back(scaled[c.depth - 1]);
            }
        }
        ASSERT_GT(file.size(), size_t(1) << 20) << "more than one block of rows";
        TempDir dir;
        const Bytes pixels = SavedPixels(dir, name, file);
        ASSERT_EQ(pixels.size(), expected.size());
        EXPECT_TRUE(pixels == expected);
    }
}

}  // namespace
