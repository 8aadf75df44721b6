// tgahost convert runs the options step before a save: the command line's clicks, or a person
// at the terminal, answer the plug-in's dialog, and Cancel leaves nothing written.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/TempFile.h"

namespace {

using tgatest::TempDir;

// Runs the tgahost program as a child process on tiny images and judges it from outside: by exit
// code, by what it wrote to standard error and by the header of the TGA file. Tgahost builds the
// shell command and gathers the results into a Ran. The case table supplies a source image,
// arguments and the keys typed, and each case works in a temporary directory of its own, so an
// output file cannot come from an earlier case.
struct Ran {
    int exitCode = -1;
    std::string err;
};

// Runs the program with the keys on its standard input; what it prints goes to files in `dir`.
Ran Tgahost(const TempDir& dir, const std::string& args, const std::string& keys) {
    // Standard input is always redirected from this file, even without keys. An empty file gives
    // end of input at once, so a program that asks unexpectedly cannot hang the test.
    dir.Write("keys", std::vector<uint8_t>(keys.begin(), keys.end()));
    std::string command = std::string("'") + TGA_HOST_PROGRAM + "' convert --no-progress " + args +
                          " < '" + dir.Path("keys") + "' > /dev/null 2> '" + dir.Path("err") + "'";
    int status = std::system(command.c_str());
    Ran run;
    // std::system returns a wait status, not the exit code, so it has to be unpacked. A status
    // that is not a normal exit becomes -1, which no case expects.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::vector<uint8_t> err = dir.Read("err");
    run.err.assign(err.begin(), err.end());
    return run;
}

// Joins a text header and raw samples into one image file. The samples are passed as numbers
// because they may be values that are awkward to write in a string.
std::vector<uint8_t> Bytes(const std::string& text, std::vector<uint8_t> more) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.insert(bytes.end(), more.begin(), more.end());
    return bytes;
}

TEST(ConvertOptions, DialogAnsweredByFlagsOrKeys) {
    // Two equal RGB pixels. The grey image below is also 2 by 1, with one sample per pixel, and
    // the last is a single pixel of grey 9 and alpha 128.
    const std::vector<uint8_t> rgb = Bytes("P6\n2 1\n255\n", {1, 2, 3, 1, 2, 3});
    const std::vector<uint8_t> grey = Bytes("P5\n2 1\n255\n", {9, 9});
    const std::vector<uint8_t> greyAlpha = Bytes(
        "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 2\nMAXVAL 255\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n", {9, 128});
    struct Case {
        const char* reason;
        const std::vector<uint8_t>* source;
        const char* sourceName;
        std::string args;
        // One answer per line: "2" selects 32 bits, "3" toggles the RLE box and an empty line
        // confirms. Input that ends before a confirmation counts as Cancel.
        std::string keys;
        // 0 when the file was written, 130 when the dialog was cancelled, 2 when the arguments
        // were refused.
        int exitCode;
        // Type 2 is uncompressed true colour and 10 is the run-length encoded form. The depth is
        // 24 or 32 bits per pixel.
        int type, depth;   // of the file written; 0: none
        const char* said;  // a part of what the program said, or null
    } cases[] = {
        {"confirmed as preset: 3 channels give 24 bits", &rgb, "a.ppm", "", "", 0, 2, 24, nullptr},
        {"--bits 32", &rgb, "a.ppm", "--bits 32", "", 0, 2, 32, nullptr},
        {"--rle", &rgb, "a.ppm", "--rle", "", 0, 10, 24, nullptr},
        {"--bits=32 --no-rle", &rgb, "a.ppm", "--bits=32 --no-rle", "", 0, 2, 32, nullptr},
        {"keys: 32, RLE, Enter", &rgb, "a.ppm", "--interactive", "2\n3\n\n", 0, 10, 32,
         "[3] [ ] RLE Compression"},
        {"keys: cancel", &rgb, "a.ppm", "--interactive", "2\nc\n", 130, 0, 0, "cancelled"},
        {"keys run out", &rgb, "a.ppm", "--interactive", "2\n", 130, 0, 0, "cancelled"},
        {"a grey source is presented as the RGB image it becomes: the dialog is shown", &grey,
         "g.pgm", "--interactive", "2\n3\n\n", 0, 10, 32, "[3] [ ] RLE Compression"},
        {"and its clicks apply", &grey, "g.pgm", "--bits 32 --rle", "", 0, 10, 32, nullptr},
        {"a grey source with alpha is saved as RGB and alpha: the dialog keeps the alpha",
         &greyAlpha, "ga.pam", "", "", 0, 2, 32, nullptr},
        {"--bits takes 24 or 32", &rgb, "a.ppm", "--bits 16", "", 2, 0, 0, "--bits takes 24 or 32"},
        {"one of --rle and --no-rle", &rgb, "a.ppm", "--rle --no-rle", "", 2, 0, 0,
         "one of --rle and --no-rle"},
        {"--interactive with clicks", &rgb, "a.ppm", "--interactive --bits 32", "", 2, 0, 0,
         "--interactive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        TempDir dir;
        ASSERT_TRUE(dir.Write(c.sourceName, *c.source));
        Ran run =
            Tgahost(dir, c.args + " '" + dir.Path(c.sourceName) + "' '" + dir.Path("out.tga") + "'",
                    c.keys);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        if (c.said) {
            EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        }
        if (c.type == 0) {
            // Cancelled and refused runs must not leave even an empty file, and there is no header
            // to look at.
            EXPECT_FALSE(dir.Exists("out.tga"));
            continue;
        }
        std::vector<uint8_t> written = dir.Read("out.tga");
        // A TGA header has 18 bytes. The size is asserted first because bytes 2 (image type) and
        // 16 (pixel depth) are read next.
        ASSERT_GE(written.size(), 18u);
        EXPECT_EQ(written[2], c.type);
        EXPECT_EQ(written[16], c.depth);
    }
}

}  // namespace
