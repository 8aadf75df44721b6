// tgahost convert, byte for byte: small TGA files out to PAM, PPM and PGM, and small pictures
// in to TGA through the plug-in's writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/cli/CliSupport.h"
#include "tests/support/TgaBuilder.h"

namespace {

using tgatest::Bytes;
using tgatest::Concat;
using tgatest::RunTgahost;
using tgatest::TempDir;
using tgatest::Text;
using tgatest::TgaBuilder;

// An uncompressed TGA header as the writer emits it.
Bytes WrittenHeader(uint16_t width, uint16_t height, uint8_t depth) {
    // The header is made by the program's own function, so the save cases spell out only the pixel
    // bytes that follow it. The copy into Bytes lets Concat put the two together.
    const auto header = tgahost::WrittenTgaHeader(width, height, depth, false);
    return Bytes(header.begin(), header.end());
}

// One row of a conversion table, filled by position in the order of the fields. `said` comes last
// because it alone has a default, so a case that expects a silent run leaves it out.
struct Conversion {
    const char* why;
    const char* in;  // names whose extensions say the kinds
    Bytes input;
    const char* out;
    Bytes expected;
    const char* said = "";  // the end of what the program says on stderr
};

// Gives each case a fresh directory, runs the program once and checks the exit code, stderr, the
// output's bytes and the listing. An ASSERT leaves this function, not just the loop round, so a
// run that fails also ends the cases after it in the same table.
void RunConversions(const std::vector<Conversion>& cases) {
    for (const Conversion& c : cases) {
        SCOPED_TRACE(c.why);
        TempDir dir;
        ASSERT_TRUE(dir.Write(c.in, c.input));
        tgatest::Outcome outcome = RunTgahost({"convert", dir.Path(c.in), dir.Path(c.out)});
        ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
        const std::string said = c.said;
        // No expected message is the stricter demand: the suffix test below would hold for any
        // stderr when `said` is empty, so silence has to be asked for here.
        if (said.empty()) {
            EXPECT_EQ(outcome.err, "");
        }
        // Only the end is compared, because what precedes the file's name in a message depends on
        // the temporary directory. The size test must come first: with a shorter stderr the
        // subtraction would wrap round and compare() would throw out_of_range.
        EXPECT_TRUE(outcome.err.size() >= said.size() &&
                    outcome.err.compare(outcome.err.size() - said.size(), said.size(), said) == 0)
            << outcome.err;
        EXPECT_EQ(dir.Read(c.out), c.expected);
        // Vector equality depends on order, so the pair is sorted to match the listing: input
        // a.tga with output a.pam is expected as a.pam, a.tga.
        std::vector<std::string> both = {c.in, c.out};
        std::sort(both.begin(), both.end());
        EXPECT_EQ(dir.Names(), both) << "nothing but the input and the output";
    }
}

TEST(ConvertExport, NetpbmFilesHoldThePixelsTopDownLeftToRight) {
    // Pixels 1, 0, 1 through this map therefore come out as 40 50 60, 10 20 30, 40 50 60 in the
    // PPM.
    const Bytes map2 = {30, 20, 10, 60, 50, 40};  // entries 0 and 1, blue green red
    // TGA stores blue first, so 3, 2, 1 is written as 1, 2, 3. Descriptor 0 puts the bottom row
    // first, which is why 7 to 12 precede 1 to 6. In 0x38, bit 0x20 means top down, 0x10 right to
    // left, and the low 8 counts the alpha bits. The 16-bit bytes 0x00, 0x7C are the word 0x7C00,
    // red 31, widened to 255. Packet byte 0x82 repeats one pixel 2 + 1 times, so in a picture two
    // pixels wide the run ends in the second row; 0x00 then carries one literal pixel.
    RunConversions({
        {"24 bits stored bottom up", "a.tga",
         TgaBuilder()
             .Size(2, 2)
             .Descriptor(0)
             .Pixels({3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10})
             .Build(),
         "a.ppm", Concat(Text("P6\n2 2\n255\n"), {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6})},
        {"32 bits stored right to left keep their alpha in PAM", "a.tga",
         TgaBuilder()
             .Size(2, 1)
             .Depth(32)
             .Descriptor(0x38)
             .Pixels({3, 2, 1, 9, 6, 5, 4, 200})
             .Build(),
         "a.pam",
         Concat(Text("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n"),
                {4, 5, 6, 200, 1, 2, 3, 9})},
        {"PPM leaves alpha out", "a.tga",
         TgaBuilder().Size(1, 1).Depth(32).Pixels({3, 2, 1, 9}).Build(), "a.ppm",
         Concat(Text("P6\n1 1\n255\n"), {1, 2, 3}),
         "a.tga: alpha is left out: a PPM file cannot hold it\n"},
        {"grey to PGM", "g.tga",
         TgaBuilder().Type(3).Depth(8).Size(3, 1).Pixels({0, 128, 255}).Build(), "g.pgm",
         Concat(Text("P5\n3 1\n255\n"), {0, 128, 255})},
        {"grey stays grey in PAM", "g.tga",
         TgaBuilder().Type(3).Depth(8).Size(2, 1).Pixels({7, 9}).Build(), "g.pam",
         Concat(Text("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nTUPLTYPE GRAYSCALE\nENDHDR\n"),
                {7, 9})},
        {"grey is repeated into RGB for PPM", "g.tga",
         TgaBuilder().Type(3).Depth(8).Size(1, 1).Pixels({77}).Build(), "g.ppm",
         Concat(Text("P6\n1 1\n255\n"), {77, 77, 77})},
        {"indexed colour is looked up in the palette", "i.tga",
         TgaBuilder().Type(1).Depth(8).Size(3, 1).Map(0, 2, 24, map2).Pixels({1, 0, 1}).Build(),
         "i.ppm", Concat(Text("P6\n3 1\n255\n"), {40, 50, 60, 10, 20, 30, 40, 50, 60})},
        {"16-bit pixels widened from five bits", "c.tga",
         TgaBuilder().Size(2, 1).Depth(16).Pixels({0x00, 0x7C, 0x1F, 0x80}).Build(), "c.ppm",
         Concat(Text("P6\n2 1\n255\n"), {255, 0, 0, 0, 0, 255})},
        {"a run-length packet across rows", "r.tga",
         TgaBuilder().Type(10).Size(2, 2).Pixels({0x82, 3, 2, 1, 0x00, 6, 5, 4}).Build(), "r.ppm",
         Concat(Text("P6\n2 2\n255\n"), {1, 2, 3, 1, 2, 3, 1, 2, 3, 4, 5, 6})},
    });
}

TEST(ConvertSave, PicturesBecomeTrueColourTgaFiles) {
    // Samples are scaled to 255 with rounding: 7 of 15 gives 7 * 255 / 15 = 119, and 0x8000 of
    // 65535 gives 127.5 and a little, so 128, while 0x0001 falls to 0. The output is blue first,
    // so red 15, green 7, blue 0 is expected as 0, 119, 255. Alpha in the source makes the file 32
    // bits deep, otherwise it is 24. The bottom-up input of one column has its second stored
    // pixel, 5 to 8, written first.
    RunConversions({
        {"PPM, the options dialog confirmed as preset: 24 bits, uncompressed", "a.ppm",
         Concat(Text("P6\n2 1\n255\n"), {1, 2, 3, 4, 5, 6}), "a.tga",
         Concat(WrittenHeader(2, 1, 24), {3, 2, 1, 6, 5, 4})},
        {"PGM grey expanded to RGB", "g.pgm",
         Concat(Text("P5\n# a comment\n2 1\n255\n"), {10, 200}), "g.tga",
         Concat(WrittenHeader(2, 1, 24), {10, 10, 10, 200, 200, 200})},
        {"PAM grey with alpha", "g.pam",
         Concat(
             Text("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 2\nMAXVAL 255\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n"),
             {50, 128}),
         "g.tga", Concat(WrittenHeader(1, 1, 32), {50, 50, 50, 128})},
        {"PPM of maxval 15 scaled to 8 bits", "m.ppm", Concat(Text("P6 1 1 15\n"), {15, 7, 0}),
         "m.tga", Concat(WrittenHeader(1, 1, 24), {0, 119, 255})},
        {"PAM of 16-bit samples, high byte first", "w.pam",
         Concat(Text("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 65535\nTUPLTYPE RGB_ALPHA\nENDHDR\n"),
                {0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00, 0x00, 0x01}),
         "w.tga", Concat(WrittenHeader(1, 1, 32), {0, 128, 255, 0})},
        {"a 16-bit TGA read first saves at 24 bits", "c16.tga",
         TgaBuilder().Size(2, 1).Depth(16).Descriptor(0).Pixels({0x00, 0x7C, 0x1F, 0x00}).Build(),
         "c24.tga", Concat(WrittenHeader(2, 1, 24), {0, 0, 255, 255, 0, 0})},
        {"a 32-bit TGA stored bottom up saves at 32 bits, top down", "c32.tga",
         TgaBuilder()
             .Size(1, 2)
             .Depth(32)
             .Descriptor(0x08)
             .Pixels({1, 2, 3, 4, 5, 6, 7, 8})
             .Build(),
         "c32b.tga", Concat(WrittenHeader(1, 2, 32), {5, 6, 7, 8, 1, 2, 3, 4})},
        {"a grey TGA leaves the fresh record's 24 bits", "g.tga",
         TgaBuilder().Type(3).Depth(8).Size(1, 1).Pixels({9}).Build(), "g24.tga",
         Concat(WrittenHeader(1, 1, 24), {9, 9, 9})},
    });
}

// A bottom-up image of several chunks: PNG needs its rows top down and spools them, PAM writes
// each chunk in place; both must hold the same rows.
TEST(ConvertExport, ChunksFromTheBottomLandInPlace) {
    const int width = 200, height = 400;  // 600-byte rows: several chunks of about 64 KiB
    // Guards the test's own premise: the pixels take 400 * 600 = 240000 bytes. Should the picture
    // shrink or the chunk target grow, this fails at once instead of letting the test pass without
    // crossing chunk borders.
    ASSERT_GT(size_t(height) * width * 3, 2 * size_t(tgahost::reader::kChunkTarget))
        << "more than two chunks";
    Bytes pixels;
    // Every pixel names its place: blue is the column, green and red are the low and high byte of
    // the stored row. Two bytes are needed because rows run to 399, which gives green 143 and red
    // 1; with one byte, rows 0 and 256 would look alike.
    for (int row = 0; row < height; ++row) {
        for (int x = 0; x < width; ++x) {
            pixels.insert(pixels.end(), {uint8_t(x), uint8_t(row), uint8_t(row >> 8)});
        }
    }
    TempDir dir;
    ASSERT_TRUE(dir.Write("tall.tga",
                          TgaBuilder().Size(width, height).Descriptor(0).Pixels(pixels).Build()));
    for (const char* out : {"tall.ppm", "tall.png"}) {
        tgatest::Outcome outcome = RunTgahost({"convert", dir.Path("tall.tga"), dir.Path(out)});
        ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    }
    Bytes ppm = dir.Read("tall.ppm");
    const std::string header = "P6\n200 400\n255\n";
    // Has to be an ASSERT, since the loop below reads through a raw pointer into these bytes and a
    // short file would be read past its end.
    ASSERT_EQ(ppm.size(), header.size() + size_t(width) * height * 3);
    // Steps of 57 reach both ends, as 7 * 57 = 399 is the last row, and touch rows in between.
    for (int y = 0; y < height; y += 57) {
        SCOPED_TRACE("image row " + std::to_string(y));
        // The file stores the bottom row first, so image row 0 is stored row 399.
        const int fileRow = height - 1 - y;
        const uint8_t* rgb = ppm.data() + header.size() + size_t(y) * width * 3;
        EXPECT_EQ(rgb[0], uint8_t(fileRow >> 8));
        EXPECT_EQ(rgb[1], uint8_t(fileRow));
        // The third byte of pixel 5 is its blue, which holds the column.
        EXPECT_EQ(rgb[3 * 5 + 2], 5);
    }
    // The PNG, read back through the program, gives the same rows.
    TempDir back;
    // The way back goes through TGA because a PNG input converts to .tga only. The final
    // comparison covers every byte, so it also checks the PNG's rows that the sampled loop
    // skipped.
    ASSERT_EQ(RunTgahost({"convert", dir.Path("tall.png"), back.Path("again.tga")}).exitCode, 0);
    ASSERT_EQ(RunTgahost({"convert", back.Path("again.tga"), back.Path("again.ppm")}).exitCode, 0);
    EXPECT_EQ(back.Read("again.ppm"), ppm);
}

TEST(Convert, Usage) {
    TempDir dir;
    ASSERT_TRUE(dir.Write("a.tga", TgaBuilder().Build()));
    // An empty file will do: the PNG case is to be refused for the kinds of its two names, with a
    // message about those and not about the contents.
    ASSERT_TRUE(dir.Write("a.png", {}));
    struct Case {
        const char* why;
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {"help", {"convert", "--help"}, 0, "usage: tgahost convert"},
        {"one file", {"convert", dir.Path("a.tga")}, 2, "one input and one output"},
        {"an unknown option",
         {"convert", "--fast", dir.Path("a.tga"), dir.Path("b.png")},
         2,
         "unknown option --fast"},
        {"a flag given a value",
         {"convert", "--no-progress=1", dir.Path("a.tga"), dir.Path("b.png")},
         2,
         "takes no value"},
        {"an output of no known kind",
         {"convert", dir.Path("a.tga"), dir.Path("b.gif")},
         2,
         "cannot tell what to write"},
        {"an input of no known kind",
         {"convert", dir.Path("a.gif"), dir.Path("b.tga")},
         2,
         "cannot tell the kind"},
        {"PNG to PNG is not a job for the plug-in",
         {"convert", dir.Path("a.png"), dir.Path("b.png")},
         2,
         "converts to .tga only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        tgatest::Outcome outcome = RunTgahost(c.args);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        // Both streams are joined, so a case need not say which one carries its message.
        EXPECT_NE((outcome.out + outcome.err).find(c.message), std::string::npos)
            << outcome.out << outcome.err;
    }
    // Refused commands must not leave an output behind, not even an empty b.png or b.tga.
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a.png", "a.tga"}));
}

// libpng refuses profiles that are not ICC profiles or that do not fit the picture; the PNG is
// still written, without its iCCP chunk, and the program says why.
TEST(ConvertExport, AProfileThatPngRefusesCostsOnlyTheProfile) {
    TempDir dir;
    // The tag's 200 bytes of 'x' are long enough for an ICC header of 128 bytes but lack the
    // signature that one must contain, so libpng turns them down.
    ASSERT_TRUE(dir.Write(
        "p.tga",
        TgaBuilder().Type(3).Depth(8).Size(1, 1).Pixels({5}).Tag(20, Bytes(200, 'x')).Build()));
    tgatest::Outcome outcome = RunTgahost({"convert", dir.Path("p.tga"), dir.Path("p.png")});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_NE(outcome.err.find("p.tga: PNG: "), std::string::npos) << outcome.err;
    const Bytes png = dir.Read("p.png");
    // Chunk types stand as plain ASCII in a PNG, so a text search finds them. IEND is the closing
    // chunk: its presence shows that the file was finished after the profile was dropped.
    const std::string text(png.begin(), png.end());
    EXPECT_EQ(text.find("iCCP"), std::string::npos);
    EXPECT_NE(text.find("IEND"), std::string::npos);
}

// On a terminal the plug-in's progress reports draw a bar on stderr; the line is cleared when
// the work is done. util-linux's script gives the program a terminal.
TEST(ConvertProgress, ABarOnATerminalOnly) {
    if (access("/usr/bin/script", X_OK) != 0) GTEST_SKIP() << "needs util-linux's script";
    TempDir dir;
    ASSERT_TRUE(
        dir.Write("a.tga", TgaBuilder().Size(300, 300).Pixels(Bytes(300 * 300 * 3, 1)).Build()));
    int status = -1;
    // script's -e passes on the program's exit status, without which the check of `status` would
    // say nothing about the program; -q drops script's own messages and -f flushes as it goes. The
    // typescript goes to /dev/null, and the terminal's output is what Shell returns.
    std::string screen =
        tgatest::Shell("/usr/bin/script -qfec '" + std::string(TGAHOST_PATH) + " convert " +
                           dir.Path("a.tga") + " " + dir.Path("a.pam") + "' /dev/null",
                       &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(screen.find("reading ["), std::string::npos) << screen;
    EXPECT_NE(screen.find("100%"), std::string::npos) << screen;
    // Carriage return goes to the start of the line and ESC [K erases from there to its end.
    EXPECT_NE(screen.find("\r\033[K"), std::string::npos) << "the bar's line is cleared";

    // The same input on the same kind of terminal, so the missing bar can only be due to the
    // option.
    screen = tgatest::Shell("/usr/bin/script -qfec '" + std::string(TGAHOST_PATH) +
                                " convert --no-progress " + dir.Path("a.tga") + " " +
                                dir.Path("b.pam") + "' /dev/null",
                            &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(screen.find("reading ["), std::string::npos) << "--no-progress draws none";
}

}  // namespace
