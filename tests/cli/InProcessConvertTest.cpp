// The convert command's work in this process, on either system: through the plug-in into PAM
// and PNG and back into TGA.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TempFile.h"
#include "tests/support/TgaBuilder.h"
#include "tgahost/cli/commands/Commands.h"

namespace {

using Bytes = std::vector<uint8_t>;
using tgatest::TempDir;
using tgatest::TgaBuilder;

// A std::string's range ends before its terminating zero, so the pixel bytes follow the header
// text directly, as they do in a PAM file.
Bytes Concat(const std::string& text, const Bytes& bytes) {
    Bytes all(text.begin(), text.end());
    all.insert(all.end(), bytes.begin(), bytes.end());
    return all;
}

TEST(InProcessConvert, ThroughThePluginAndBack) {
    TempDir dir;
    // Descriptor 0 puts the origin at the bottom left and TGA stores blue first, so the first two
    // triples, 3 2 1 and 6 5 4, are the bottom row. In RGB that row reads 1 2 3, 4 5 6, and it
    // comes last in the PAM expected below.
    ASSERT_TRUE(dir.Write("in.tga", TgaBuilder()
                                        .Size(2, 2)
                                        .Descriptor(0)
                                        .Pixels({3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10})
                                        .Build()));
    struct Step {
        const char* why;
        const char* in;
        const char* out;
        int exitCode;
    };
    // The order matters: a.pam feeds b.tga, which feeds b.pam, and d.png feeds e.tga. A new step
    // must come after the one that writes its input.
    const Step steps[] = {
        {"a TGA file read into PAM", "in.tga", "a.pam", 0},
        {"the PAM saved as TGA", "a.pam", "b.tga", 0},
        {"that TGA read again", "b.tga", "b.pam", 0},
        {"a TGA file saved again through the spool", "in.tga", "c.tga", 0},
        {"the TGA file written as PNG", "in.tga", "d.png", 0},
        {"that PNG saved as TGA", "d.png", "e.tga", 0},
    };
    const tgahost::cli::Options options{TGA_PLUGIN_PATH};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.why);
        EXPECT_EQ(tgahost::cli::RunConvert(
                      options, {"--no-progress", dir.Path(step.in), dir.Path(step.out)}),
                  step.exitCode);
    }
    const Bytes pam = Concat("P7\nWIDTH 2\nHEIGHT 2\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n",
                             {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6});
    EXPECT_EQ(dir.Read("a.pam"), pam);
    EXPECT_EQ(dir.Read("b.pam"), pam) << "the pixels survive the save";
    // b.tga went through PAM and c.tga came straight from in.tga, so equal bytes mean that the
    // route leaves no trace in the saved file.
    EXPECT_EQ(dir.Read("c.tga"), dir.Read("b.tga")) << "both saves are 24 bits, uncompressed";
    EXPECT_EQ(dir.Read("e.tga"), dir.Read("b.tga")) << "the pixels survive PNG";
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a.pam", "b.pam", "b.tga", "c.tga", "d.png",
                                                     "e.tga", "in.tga"}))
        << "nothing partial left behind";
}

// Grey and indexed TGA files become grey and palette PNGs, whose reading expands them to RGB.
TEST(InProcessConvert, GreyAndPalettePngsAndBack) {
    const Bytes map = {10, 20, 30, 40, 50, 60};  // blue, green, red
    const struct {
        const char* why;
        Bytes tga;
        const char* pngColourType;  // the IHDR byte that says what the PNG stores
        Bytes rgb;                  // the pixels, top row first, once back in TGA and read to PAM
    } cases[] = {
        {"grey",
         TgaBuilder().Type(3).Depth(8).Size(2, 1).Pixels({7, 200}).Build(),
         "\0",
         {7, 7, 7, 200, 200, 200}},
        {"indexed",
         TgaBuilder().Type(1).Depth(8).Size(2, 1).Map(0, 2, 24, map).Pixels({1, 0}).Build(),
         "\3",
         {60, 50, 40, 30, 20, 10}},
    };
    const tgahost::cli::Options options{TGA_PLUGIN_PATH};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Both cases use the same file names, so each gets a directory of its own.
        TempDir dir;
        ASSERT_TRUE(dir.Write("in.tga", c.tga));
        // Each conversion reads what the one before it wrote, hence ASSERT: after a failure the
        // later results would mean nothing.
        for (const auto& [in, out] :
             {std::pair{"in.tga", "a.png"}, {"a.png", "b.tga"}, {"b.tga", "b.pam"}}) {
            ASSERT_EQ(
                tgahost::cli::RunConvert(options, {"--no-progress", dir.Path(in), dir.Path(out)}),
                0)
                << in << " to " << out;
        }
        const Bytes png = dir.Read("a.png");
        ASSERT_GT(png.size(), 26u);
        // Offset 25 follows the 8-byte signature, the chunk's length and type (8), width and
        // height (8) and the bit depth (1). Only the first character of the literal is read, which
        // is how "\0" can stand for colour type 0.
        EXPECT_EQ(png[25], uint8_t(c.pngColourType[0])) << "the colour type in the PNG header";
        EXPECT_EQ(
            dir.Read("b.pam"),
            Concat("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n", c.rgb));
    }
}

}  // namespace
