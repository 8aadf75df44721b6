// The shared corpus of real TGA files through the program: the PNGs it writes match the
// reference decodings shipped beside the files, and every file, malformed ones included,
// either converts or fails in words, leaving nothing behind.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "tests/cli/CliSupport.h"

namespace {

namespace fs = std::filesystem;
using tgatest::RunTgahost;
using tgatest::Shell;
using tgatest::TempDir;

const fs::path kCorpus = TGA_CORPUS_DIR;

TEST(Corpus, PngsMatchTheShippedReferences) {
    // The loop below starts from the references, so a TGA file that has no reference picture
    // beside it is not compared here; the second test still runs it.
    const fs::path set = kCorpus / "image-rs";
    if (!fs::is_directory(set)) GTEST_SKIP() << "no corpus at " << kCorpus;
    if (!tgatest::HavePillow()) GTEST_SKIP() << "needs Debian's python3-pil";
    TempDir dir;
    // The script prints one figure: the largest difference found in any of the four RGBA channels,
    // or the word "size" when the two pictures have different dimensions.
    const char* kCompare =
        "import sys\n"
        "from PIL import Image, ImageChops\n"
        "a, b = Image.open(sys.argv[1]), Image.open(sys.argv[2])\n"
        "print(max(x[1] for x in ImageChops.difference(a.convert('RGBA'), b.convert('RGBA'))"
        ".getextrema()) if a.size == b.size else 'size')\n";
    dir.Write("compare.py", std::vector<uint8_t>(kCompare, kCompare + strlen(kCompare)));
    int compared = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(set / "reference")) {
        const std::string name = entry.path().stem().string();  // X.tga of X.tga.png
        SCOPED_TRACE(name);
        // The extension .png is what makes the program write a PNG; X.tga gives X.tga.png, so each
        // output keeps a name of its own in the shared directory.
        const std::string ours = dir.Path(name + ".png");
        tgatest::Outcome outcome =
            RunTgahost({"convert", (set / "testsuite" / name).string(), ours});
        // An assertion rather than an expectation, as there is no picture to compare after a
        // failed conversion; it ends the test, so later references go uncompared.
        ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
        // Five-bit colours may differ by one: the references scale by 255/31 where we repeat
        // the top bits.
        const std::string allowed = name.rfind("b5-", 0) == 0 ? "1" : "0";
        std::string difference = Shell("/usr/bin/python3 " + dir.Path("compare.py") + " " + ours +
                                       " " + entry.path().string());
        // What the script prints is compared as text: "10\n" sorts after "1\n" because '0' is
        // above the newline, and "size\n" sorts after any digit.
        EXPECT_LE(difference, allowed + "\n") << difference;
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

TEST(Corpus, EveryFileConvertsOrFailsInWords) {
    if (!fs::is_directory(kCorpus)) GTEST_SKIP() << "no corpus at " << kCorpus;
    int files = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kCorpus)) {
        std::string extension = entry.path().extension().string();
        for (char& c : extension)
            c = char(std::tolower(c));
        if (!entry.is_regular_file() || extension != ".tga") continue;
        SCOPED_TRACE(entry.path().string());
        // A fresh directory for each file, so that the listing below shows what this one
        // conversion left.
        TempDir dir;
        tgatest::Outcome outcome =
            RunTgahost({"convert", entry.path().string(), dir.Path("out.png")});
        if (outcome.exitCode == 0) {
            EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.png"});
        } else {
            EXPECT_EQ(outcome.exitCode, 1) << "a failure, not a crash";
            // rfind with position 0 can match only at the start, so the message has to begin with
            // the command and the input's path.
            EXPECT_EQ(outcome.err.rfind("tgahost convert: " + entry.path().string() + ": ", 0), 0u)
                << outcome.err;
            EXPECT_TRUE(dir.Names().empty()) << "nothing left behind";
        }
        ++files;
    }
    EXPECT_GT(files, 100);
}

}  // namespace
