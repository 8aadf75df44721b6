// tgahost convert does what it is asked or says why: grey and indexed sources save as the RGB
// they become, a TGA source keeps its compression, options that cannot apply are refused by
// name, and what an output cannot hold is said once.
#include <gtest/gtest.h>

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
using tgatest::TgaBuilder;

// Counts the places where part begins in text. The search resumes one character after each hit, so
// overlapping matches count separately: "aa" is found twice in "aaa". The tests use it to show
// that a message was said exactly once, and with "\n" to count the lines of an error output.
size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The pixels of an image as Pillow reads them, "MODE r,g,b,a r,g,b,a ...".
std::string PillowPixels(const std::string& path) {
    // The conversion to RGBA gives an opaque image alpha 255, so a picture without alpha prints
    // four numbers a pixel too. Python's print ends the text with a newline, which the caller has
    // to add to its expected string. Error output is folded into the result, so a failed
    // comparison shows what Python complained of.
    return tgatest::Shell(
        "/usr/bin/python3 -c \"import sys; from PIL import Image; "
        "im = Image.open(sys.argv[1]).convert('RGBA'); "
        "print(' '.join(','.join(map(str, p)) for p in im.getdata()))\" '" +
        path + "' 2>&1");
}

// A grey or palette source, asked for 32 bits and RLE, is written so: image type 10, depth 32,
// 8 alpha bits, rows top down; the pixels are its grey or palette colours, opaque.
TEST(ConvertRules, GreyAndPaletteSourcesSaveAs32BitRle) {
    // Map entries are stored blue first, while Pillow prints red first: index 1 picks 60, 50, 40,
    // which reads back as 40,50,60, and index 0 picks 30, 20, 10, which reads back as 10,20,30.
    const Bytes map = {30, 20, 10, 60, 50, 40};  // entries 0 and 1, blue green red
    struct Case {
        const char* why;
        const char* in;
        Bytes input;
        std::string pillow;  // the written pixels as Pillow reads them
    };
    // Each picture is one row of three pixels with two equal neighbours, so that there is a run to
    // compress beside a single pixel. None of the sources has alpha, hence the 255 that ends each
    // expected pixel.
    const Case cases[] = {
        {"a grey PGM", "g.pgm", Concat(Text("P5\n3 1\n255\n"), {0, 128, 128}),
         "0,0,0,255 128,128,128,255 128,128,128,255"},
        {"a grey TGA", "g.tga", TgaBuilder().Type(3).Depth(8).Size(3, 1).Pixels({7, 7, 9}).Build(),
         "7,7,7,255 7,7,7,255 9,9,9,255"},
        {"a colour-mapped TGA", "i.tga",
         TgaBuilder().Type(1).Depth(8).Size(3, 1).Map(0, 2, 24, map).Pixels({1, 1, 0}).Build(),
         "40,50,60,255 40,50,60,255 10,20,30,255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A new folder for each case keeps one case's out.tga from being taken for the next one's.
        TempDir dir;
        ASSERT_TRUE(dir.Write(c.in, c.input));
        tgatest::Outcome outcome =
            RunTgahost({"convert", "--bits", "32", "--rle", dir.Path(c.in), dir.Path("out.tga")});
        ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
        const Bytes written = dir.Read("out.tga");
        // A TGA header is 18 bytes long. The test must stop here on a shorter file, since the
        // checks below index bytes 2, 16 and 17 directly.
        ASSERT_GE(written.size(), 18u);
        EXPECT_EQ(written[2], 10) << "run-length true colour";
        EXPECT_EQ(written[16], 32);
        // 0x28 is 0x20, the bit for rows stored top down, plus 8, the number of alpha bits held in
        // the low four bits.
        EXPECT_EQ(written[17], 0x28) << "top down, 8 alpha bits";
        // The header checks above need no peer tool, so without Pillow only the comparison of
        // pixels is left out.
        if (tgatest::HavePillow()) {
            EXPECT_EQ(PillowPixels(dir.Path("out.tga")), c.pillow + "\n");
        }
    }
    // A palette PNG, as ImageMagick writes pictures of few colours.
    if (!tgatest::HaveImageMagick()) GTEST_SKIP() << "needs Debian's ImageMagick";
    TempDir dir;
    ASSERT_TRUE(dir.Write("rgb.ppm", Concat(Text("P6\n2 1\n255\n"), {200, 0, 0, 0, 0, 200})));
    tgatest::Shell("/usr/bin/convert '" + dir.Path("rgb.ppm") +
                   "' -type Palette 'PNG8:" + dir.Path("p.png") + "'");
    // This checks the premise. Were the PNG written in true colour, the conversion below could
    // succeed without a palette source having been tried. PseudoClass is ImageMagick's word for an
    // image that indexes a colour map.
    ASSERT_NE(tgatest::Shell("/usr/bin/identify -verbose '" + dir.Path("p.png") + "'")
                  .find("PseudoClass"),
              std::string::npos)
        << "the PNG holds a palette";
    // The depth is given here as --bits=32, joined by an equals sign; the loop above passes it as
    // two arguments, so both spellings are covered.
    tgatest::Outcome outcome =
        RunTgahost({"convert", "--bits=32", "--rle", dir.Path("p.png"), dir.Path("p.tga")});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const Bytes written = dir.Read("p.tga");
    ASSERT_GE(written.size(), 18u);
    EXPECT_EQ(written[2], 10);
    EXPECT_EQ(written[16], 32);
    // The txt: form prints a heading line and then one line a pixel. tail drops the heading, sed
    // squeezes repeated spaces, and cut keeps the first two fields, the position and the colour
    // numbers.
    EXPECT_EQ(tgatest::Shell("/usr/bin/convert '" + dir.Path("p.tga") + "' txt:- | tail -n +2 | " +
                             "sed 's/  */ /g' | cut -d' ' -f1,2"),
              "0,0: (200,0,0,255)\n1,0: (0,0,200,255)\n");
}

TEST(ConvertRules, OptionsThatCannotApplyAreUsageErrors) {
    TempDir dir;
    // Both inputs really exist, so a refusal cannot be put down to a missing file.
    ASSERT_TRUE(dir.Write("a.tga", TgaBuilder().Build()));
    ASSERT_TRUE(dir.Write("b.ppm", Concat(Text("P6\n1 1\n255\n"), {1, 2, 3})));
    const std::string a = dir.Path("a.tga"), b = dir.Path("b.ppm");
    struct Case {
        const char* why;
        std::vector<std::string> args;
        // A fragment to look for in the error line, not the whole of it, so a case may stop where
        // a list of kinds goes on.
        const char* message;
    };
    // Where an option has two spellings, the message must repeat the one given: -j is answered
    // with "-j applies only", --jobs=2 with "--jobs applies only".
    const Case cases[] = {
        {"--bits when writing PNG", {"--bits", "32", a, dir.Path("a.png")}, "--bits applies only"},
        {"--rle when writing PAM", {"--rle", a, dir.Path("a.pam")}, "--rle applies only"},
        {"--no-rle in a batch to PPM",
         {"--no-rle", "--to", "ppm", "-o", dir.Path("o"), a},
         "--no-rle applies only"},
        {"--interactive when writing PGM",
         {"--interactive", a, dir.Path("a.pgm")},
         "--interactive applies only"},
        {"-j for one file to PAM", {"-j", "4", a, dir.Path("a.pam")}, "-j applies only"},
        {"--jobs for one file to TGA", {"--jobs=2", b, dir.Path("c.tga")}, "--jobs applies only"},
        {"--interactive with the input on standard input",
         {"--interactive", "--from", "ppm", "-", dir.Path("c.tga")},
         "--interactive reads its answers from standard input"},
        {"--interactive and several dialogs at once",
         {"--interactive", "-j", "2", "--to", "tga", "-o", dir.Path("o"), b},
         "--interactive answers one dialog at a time"},
        {"-j out of range",
         {"-j", "0", "--to", "png", "-o", dir.Path("o"), a},
         "-j takes a number"},
        {"a kind of no name", {"--to", "gif", a, "-"}, "--to takes tga, png"},
        {"a batch without --to", {"-o", dir.Path("o"), a}, "-o DIR needs --to KIND"},
        {"a batch of standard input", {"--to", "png", "-o", dir.Path("o"), "-"}, "not '-'"},
        {"standard output of no kind", {a, "-"}, "standard output needs --to KIND"},
        {"standard input of no kind", {"-", dir.Path("c.tga")}, "standard input needs --from KIND"},
        {"PNM is never written", {a, dir.Path("a.pnm")}, "a PNM file cannot be written"},
        {"a folder in a batch without -r",
         {"--to", "png", "-o", dir.Path("o"), a, dir.path()},
         "is a directory; give -r"},
        {"-r for one file", {"-r", a, dir.Path("a.png")}, "-r applies only to a batch"},
        {"-r with --from a kind that cannot become --to's",
         {"-r", "--from", "ppm", "--to", "png", "-o", dir.Path("o"), dir.path()},
         "a PPM file converts to .tga only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<std::string> args = {"convert"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        tgatest::Outcome outcome = RunTgahost(args);
        EXPECT_EQ(outcome.exitCode, 2);
        // Position 0 means that the line begins with the program and command names, with nothing
        // printed before them.
        EXPECT_EQ(outcome.err.find("tgahost convert: "), 0u) << outcome.err;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
        EXPECT_EQ(Count(outcome.err, "\n"), 1u) << "one line: " << outcome.err;
        EXPECT_NE(outcome.err.find("; try 'tgahost convert --help'"), std::string::npos);
    }
    // One look after the loop is enough, because the cases share this folder and name their output
    // paths inside it.
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a.tga", "b.ppm"})) << "nothing written";
}

// A TGA source keeps its depth and compression through a re-save unless a flag says otherwise.
TEST(ConvertRules, ATgaSourceKeepsItsCompressionAndDepth) {
    // 0x83 is a run packet: the high bit marks a run and the low seven bits hold its length less
    // one, so 3 + 1 = 4 pixels of blue 3, green 2, red 1. That one packet fills the whole row.
    const Bytes rle24 = TgaBuilder().Type(10).Size(4, 1).Pixels({0x83, 3, 2, 1}).Build();
    const Bytes rle32 =
        TgaBuilder().Type(10).Depth(32).Size(4, 1).Pixels({0x83, 3, 2, 1, 9}).Build();
    // The alpha of 9 is neither 0 nor 255, so a save that dropped it or filled in an opaque value
    // would show.
    const Bytes raw32 = TgaBuilder().Depth(32).Size(1, 1).Pixels({3, 2, 1, 9}).Build();
    const Bytes greyRle = TgaBuilder().Type(11).Depth(8).Size(4, 1).Pixels({0x83, 5}).Build();
    struct Case {
        const char* why;
        // Points at one of the byte strings above, which several cases share.
        const Bytes* input;
        std::vector<std::string> flags;
        int type, depth;
        Bytes pixels;  // after the header
    };
    // The expected bytes follow from the input's: the grey run of 5 becomes a run of 5, 5, 5;
    // --no-rle spells the run out as four pixels, 12 bytes; --bits 32 adds an alpha of 255 to the
    // repeated pixel.
    const Case cases[] = {
        {"24-bit RLE stays RLE", &rle24, {}, 10, 24, {0x83, 3, 2, 1}},
        {"32-bit RLE stays 32-bit RLE", &rle32, {}, 10, 32, {0x83, 3, 2, 1, 9}},
        {"uncompressed 32 bits stay so", &raw32, {}, 2, 32, {3, 2, 1, 9}},
        {"grey RLE becomes RGB, still RLE", &greyRle, {}, 10, 24, {0x83, 5, 5, 5}},
        {"--no-rle says otherwise",
         &rle24,
         {"--no-rle"},
         2,
         24,
         {3, 2, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1}},
        {"--bits 32 says otherwise", &rle24, {"--bits", "32"}, 10, 32, {0x83, 3, 2, 1, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TempDir dir;
        ASSERT_TRUE(dir.Write("in.tga", *c.input));
        std::vector<std::string> args = {"convert"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        args.insert(args.end(), {dir.Path("in.tga"), dir.Path("out.tga")});
        tgatest::Outcome outcome = RunTgahost(args);
        ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
        const Bytes written = dir.Read("out.tga");
        // The exact size shows that nothing but header and pixel data was written, for instance 18
        // + 4 = 22 bytes for the 24-bit run. It also has to hold before the pixels are cut out at
        // offset 18.
        ASSERT_EQ(written.size(), 18 + c.pixels.size());
        EXPECT_EQ(written[2], c.type);
        EXPECT_EQ(written[16], c.depth);
        EXPECT_EQ(Bytes(written.begin() + 18, written.end()), c.pixels);
    }
}

// What the output cannot hold is said once, however many rows and chunks the image has, and
// the conversion goes on.
TEST(ConvertRules, WhatCannotBeCarriedIsSaidOnce) {
    const Bytes profile(200, 'x');
    // Several chunks of the plug-in's rows: over two chunk targets of 24-bit rows of 100 pixels.
    const int height = int(2 * tgahost::reader::kChunkTarget / 300 + 100);
    // The division for the height rounds down and so may lose just under one row of 300 bytes; the
    // 100 rows added to it bring 30,000 bytes, which more than makes up for that. The assertion
    // keeps the images long enough if the chunk target changes.
    ASSERT_GT(size_t(height) * 300, 2 * size_t(tgahost::reader::kChunkTarget)) << "three chunks";
    const Bytes tall32 =
        TgaBuilder().Depth(32).Size(100, height).Pixels(Bytes(100 * height * 4, 7)).Build();
    const Bytes withProfile =
        TgaBuilder().Size(100, height).Pixels(Bytes(100 * height * 3, 7)).Tag(20, profile).Build();
    // Both pixels use a map entry whose alpha is below 255, 128 for the first and 0 for the
    // second, so there is real transparency to lose.
    const Bytes mapAlpha = TgaBuilder()
                               .Type(1)
                               .Depth(8)
                               .Size(2, 1)
                               .Map(0, 2, 32, {1, 2, 3, 128, 4, 5, 6, 0})
                               .Pixels({0, 1})
                               .Build();
    struct Case {
        const char* why;
        const Bytes* input;
        const char* out;
        const char* said;
    };
    // The profile's warning is tried against three writers, and the map's alpha against PNG, a
    // format that could itself hold alpha.
    const Case cases[] = {
        {"alpha into PPM", &tall32, "o.ppm", "alpha is left out: a PPM file cannot hold it"},
        {"a profile into PAM", &withProfile, "o.pam",
         "the ICC profile is left out: a PAM file cannot hold one"},
        {"a profile into PPM", &withProfile, "o.ppm", "a PPM file cannot hold one"},
        {"a profile into TGA", &withProfile, "o.tga",
         "the ICC profile is left out: the plug-in writes none into TGA files"},
        {"a colour map's alpha into PNG", &mapAlpha, "o.png", "the colour map's alpha is left out"},
        {"a colour map's alpha into TGA", &mapAlpha, "o.tga", "the colour map's alpha is left out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TempDir dir;
        ASSERT_TRUE(dir.Write("in.tga", *c.input));
        tgatest::Outcome outcome = RunTgahost({"convert", dir.Path("in.tga"), dir.Path(c.out)});
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        EXPECT_TRUE(dir.Exists(c.out));
        // The two counts work together: the expected words appear once, and the single newline
        // rules out a second warning of another kind. A warning repeated for each row or chunk
        // would fail both.
        EXPECT_EQ(Count(outcome.err, c.said), 1u) << outcome.err;
        EXPECT_EQ(Count(outcome.err, "\n"), 1u) << outcome.err;
        EXPECT_EQ(outcome.err.find("tgahost convert: warning: " + dir.Path("in.tga") + ": "), 0u)
            << outcome.err;
    }
}

// A PNG with an ICC profile, saved as TGA: the writer stores none, and the program says so.
TEST(ConvertRules, APngProfileIntoTgaIsSaid) {
    if (!tgatest::HavePillow()) GTEST_SKIP() << "needs Pillow";
    TempDir dir;
    // The Python text is in double quotes for the shell and uses single quotes inside, and the
    // path follows as its own argument. The profile is 300 bytes of 'x', so the warning must come
    // from a profile being present, not from its contents making sense.
    tgatest::Shell(
        "/usr/bin/python3 -c \"import sys; from PIL import Image; "
        "Image.new('RGB', (2, 2), (1, 2, 3)).save(sys.argv[1], icc_profile=b'x' * 300)\" '" +
        dir.Path("p.png") + "'");
    tgatest::Outcome outcome = RunTgahost({"convert", dir.Path("p.png"), dir.Path("p.tga")});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(Count(outcome.err, "the ICC profile is left out"), 1u) << outcome.err;
    EXPECT_TRUE(dir.Exists("p.tga"));
}

}  // namespace
