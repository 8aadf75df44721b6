// Every failure of tgahost convert: a message in words, a non-zero exit code, and nothing left
// behind in the output's directory. Ctrl-C included.
#include <gtest/gtest.h>

#include <csignal>
#include <random>

#include "tests/cli/CliSupport.h"
#include "tests/support/TgaBuilder.h"

namespace {

using tgatest::Bytes;
using tgatest::Concat;
using tgatest::RunTgahost;
using tgatest::TempDir;
using tgatest::Text;
using tgatest::TgaBuilder;

// Each case writes its input under a name whose extension picks the reader, converts it to a name
// whose extension picks the writer, and looks at the exit code, the message and the directory
// afterwards.
TEST(ConvertFailure, SaysWhyAndLeavesNothing) {
    // 4 x 4 pixels of three bytes make 48 bytes, so this picture is whole; the case that refuses
    // it does so for its colour alone.
    const Bytes rgb = TgaBuilder().Size(4, 4).Pixels(Bytes(48, 7)).Build();
    // 0x83 has the high bit set, which marks a run, and its low bits give 3 + 1 = 4 pixels of the
    // colour 1, 2, 3. With the 18-byte header the file ends at byte 22 with 4 of its 16 pixels,
    // the figures the message must carry.
    Bytes cutRle = TgaBuilder().Type(10).Size(4, 4).Pixels({0x83, 1, 2, 3}).Build();
    struct Case {
        const char* why;
        const char* in;
        // Empty means that the file is not created at all, not that it is created with no bytes.
        Bytes input;
        const char* out;
        // A fragment that may stand anywhere in the error output, so the path and other words
        // around it are free to change.
        const char* message;
    };
    // In the first case each byte is 'x', which is 120; the second header byte is the colour-map
    // type, hence the number in the message. The raw picture cut short holds 20 of its 48 bytes:
    // one row of 12 and part of the next.
    const Case cases[] = {
        {"not a TGA file", "a.tga", Bytes(40, 'x'), "a.png",
         "colour-map type 120 is neither 0 nor 1 (-30501)"},
        {"run-length data cut short", "a.tga", cutRle, "a.pam",
         "the run-length data end at byte 22 with 4 of 16 pixels (-19)"},
        {"raw pixels cut short, into a PNG that had begun", "a.tga",
         TgaBuilder().Size(4, 4).Pixels(Bytes(20, 7)).Build(), "a.png", "(-39)"},
        {"colour to PGM", "a.tga", rgb, "a.pgm", "a PGM file holds grey images only"},
        {"a PNG that is not one", "a.png", Text("\x89PNG\r\n\x1a\nnonsense"), "a.tga",
         "cannot decode"},
        {"a PPM cut short", "a.ppm", Concat(Text("P6\n4 4\n255\n"), Bytes(10, 1)), "a.tga",
         "ends before its pixels are complete"},
        {"a PPM wider than a TGA can be", "a.ppm", Text("P6\n30001 1\n255\n"), "a.tga",
         "a TGA file holds at most 30000 x 30000"},
        {"a plain-text PPM", "a.ppm", Text("P3\n1 1\n255\n1 2 3\n"), "a.tga",
         "not a binary PGM, PPM or PAM file"},
        {"a PPM of negative width", "a.ppm", Text("P6\n-1 5\n255\n"), "a.tga",
         "not a binary PGM, PPM or PAM file"},
        {"a PPM whose width overflows", "a.ppm", Text("P6\n99999999999999999999 1\n255\n"), "a.tga",
         "not a binary PGM, PPM or PAM file"},
        {"a PGM of maxval 0", "a.pgm", Text("P5\n1 1\n0\n\x01"), "a.tga",
         "not a binary PGM, PPM or PAM file"},
        {"a PAM of nine channels", "a.pam",
         Text("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 9\nMAXVAL 255\nENDHDR\n123456789"), "a.tga",
         "not a binary PGM, PPM or PAM file"},
        {"a PAM header that never ends", "a.pam", Text("P7\nWIDTH 1\nHEIGHT 1\n"), "a.tga",
         "not a binary PGM, PPM or PAM file"},
        {"a PAM that says nothing of its size", "a.pam", Text("P7\nDEPTH 3\nMAXVAL 255\nENDHDR\n"),
         "a.tga", "has no pixels"},
        {"a PPM whose header is all there is", "a.ppm", Text("P6\n1 1\n255"), "a.tga",
         "ends before its pixels are complete"},
        {"an input that is not there", "a.tga", {}, "a.png", "cannot open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TempDir dir;
        if (!c.input.empty()) {
            ASSERT_TRUE(dir.Write(c.in, c.input));
        }
        tgatest::Outcome outcome = RunTgahost({"convert", dir.Path(c.in), dir.Path(c.out)});
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
        // The C++ runtime prints "terminate called" when an exception escapes, so the word would
        // betray an uncaught one even if some expected text stood beside it.
        EXPECT_EQ(outcome.err.find("terminate"), std::string::npos) << "no crash";
        EXPECT_FALSE(dir.Exists(c.out));
        // Only the input may remain, or nothing where no input was written; counting names also
        // catches a working file whose name the test does not know.
        EXPECT_EQ(dir.Names().size(), c.input.empty() ? 0u : 1u) << "no partial or working file";
    }
}

TEST(ConvertFailure, OutputThatCannotBeCreated) {
    TempDir dir;
    ASSERT_TRUE(dir.Write("a.tga", TgaBuilder().Build()));
    // The directory "missing" is not made beforehand; the input is valid, so the output's path is
    // the only thing that can fail.
    tgatest::Outcome outcome =
        RunTgahost({"convert", dir.Path("a.tga"), dir.Path("missing/a.png")});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.err.find("cannot create"), std::string::npos) << outcome.err;
}

TEST(ConvertFailure, PluginThatCannotBeLoaded) {
    TempDir dir;
    ASSERT_TRUE(dir.Write("a.tga", TgaBuilder().Build()));
    // The option stands before the command. Input and output are both good, so the failure can
    // come only from the plug-in's path.
    tgatest::Outcome outcome = RunTgahost(
        {"--plugin", dir.Path("none.so"), "convert", dir.Path("a.tga"), dir.Path("a.png")});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.err.find("cannot load plug-in"), std::string::npos) << outcome.err;
    EXPECT_FALSE(dir.Exists("a.png"));
}

TEST(ConvertFailure, AnExistingOutputSurvivesAFailure) {
    TempDir dir;
    // The same forty bytes that the first test shows being refused, so this conversion is sure to
    // fail while an older a.png is in place.
    ASSERT_TRUE(dir.Write("a.tga", Bytes(40, 'x')));
    ASSERT_TRUE(dir.Write("a.png", Text("kept")));
    EXPECT_EQ(RunTgahost({"convert", dir.Path("a.tga"), dir.Path("a.png")}).exitCode, 1);
    EXPECT_EQ(dir.Read("a.png"), Text("kept"));
}

// A PNG whose pixel data ends half way fails inside the plug-in's save, between two rows: the
// save stops and its partial output goes.
TEST(ConvertFailure, APngCutShortStopsTheSaveHalfWay) {
    TempDir dir;
    Bytes ppm = Text("P6\n64 64\n255\n");
    // A fixed seed gives the same bytes on each run, so the cut falls at the same place. Noise
    // hardly compresses, which keeps the pixel data by far the largest part of the PNG and puts
    // its middle well past the header.
    std::mt19937 noise(11);
    for (int i = 0; i < 64 * 64 * 3; ++i)
        ppm.push_back(uint8_t(noise()));
    ASSERT_TRUE(dir.Write("noise.ppm", ppm));
    ASSERT_EQ(RunTgahost({"convert", dir.Path("noise.ppm"), dir.Path("noise.tga")}).exitCode, 0);
    // The PNG is made in two steps, PPM to TGA and TGA to PNG, so that the program itself supplies
    // a valid file to cut.
    ASSERT_EQ(RunTgahost({"convert", dir.Path("noise.tga"), dir.Path("noise.png")}).exitCode, 0);
    Bytes png = dir.Read("noise.png");
    png.resize(png.size() / 2);
    ASSERT_TRUE(dir.Write("cut.png", png));
    tgatest::Outcome outcome = RunTgahost({"convert", dir.Path("cut.png"), dir.Path("cut.tga")});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.err.find("cut.png"), std::string::npos) << outcome.err;
    EXPECT_FALSE(dir.Exists("cut.tga"));
    // The four are noise.ppm, noise.tga, noise.png and cut.png; a fifth name would be something
    // the failed save left.
    EXPECT_EQ(dir.Names().size(), 4u) << "no partial file";
}

// A save fed through a named pipe: the test writes most of a PNG, so that the program is deep
// in the save and waiting for more, then sends SIGINT as Ctrl-C would.
TEST(ConvertCancel, CtrlCStopsTheSaveAndRemovesItsOutput) {
    TempDir dir;
    const int width = 256, height = 256;
    // The size is written out in the header text and must agree with width and height above, which
    // set how many noise bytes follow.
    Bytes ppm = Text("P6\n256 256\n255\n");
    std::mt19937 noise(7);
    for (int i = 0; i < width * height * 3; ++i)
        ppm.push_back(uint8_t(noise()));
    ASSERT_TRUE(dir.Write("noise.ppm", ppm));
    ASSERT_EQ(RunTgahost({"convert", dir.Path("noise.ppm"), dir.Path("noise.tga")}).exitCode, 0);
    ASSERT_EQ(RunTgahost({"convert", dir.Path("noise.tga"), dir.Path("noise.png")}).exitCode, 0);
    const Bytes png = dir.Read("noise.png");
    // The raw pixels are 196608 bytes. The size matters because the test feeds all but 20000
    // bytes: the part fed must be well above what a pipe can hold, or the write could return
    // before the program had read much.
    ASSERT_GT(png.size(), 150000u) << "noise does not compress";

    // The pipe is named .png so that the program takes it for a PNG by its extension, as it would
    // a plain file.
    ASSERT_TRUE(dir.MakeFifo("feed.png"));
    tgatest::Outcome outcome =
        RunTgahost({"convert", dir.Path("feed.png"), dir.Path("out.tga")}, [&](pid_t child) {
            int fd = dir.OpenForWriting("feed.png");
            // Past the pipe's own buffer: once this returns, the program has read the header
            // and is taking rows.
            const size_t fed = png.size() - 20000;
            // If the program ended early, writing to the pipe would raise SIGPIPE and kill the
            // whole test process; ignored, it makes write() fail and the expectation report it.
            signal(SIGPIPE, SIG_IGN);
            EXPECT_EQ(write(fd, png.data(), fed), ssize_t(fed));
            // The signal goes out before the pipe is closed. Closed first, the program could see
            // the end of the data and fail as on a PNG cut short, with another exit code and
            // message.
            kill(child, SIGINT);
            close(fd);
        });
    // 128 + 2, the shell's convention for a program ended by SIGINT.
    EXPECT_EQ(outcome.exitCode, 130);
    EXPECT_NE(outcome.err.find("cancelled"), std::string::npos) << outcome.err;
    // The pipe itself is listed among the names, since the test made it and the program must leave
    // its input alone.
    EXPECT_EQ(dir.Names(),
              (std::vector<std::string>{"feed.png", "noise.png", "noise.ppm", "noise.tga"}))
        << "no output, partial or whole";
}

}  // namespace
