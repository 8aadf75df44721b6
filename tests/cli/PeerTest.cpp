// Our files against tools that no one here wrote: the PNGs that tgahost writes, read by Pillow,
// against ImageMagick's own decoding of the same TGA files; and the TGA files it writes from
// PNGs of every colour type, read by ImageMagick, against Pillow's decoding of those PNGs.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>

#include "tests/cli/CliSupport.h"

namespace {

using tgatest::RunTgahost;
using tgatest::SamplePath;
using tgatest::Shell;
using tgatest::TempDir;

// Prints, for each pair of files given (ours, reference), the PNG mode of ours, the largest
// difference of any channel between the two pictures as RGBA, and the size of our ICC profile.
constexpr const char* kCompare = R"(
import sys
from PIL import Image, ImageChops
for ours, reference in zip(sys.argv[1::2], sys.argv[2::2]):
    a = Image.open(ours)
    b = Image.open(reference)
    a.load()
    if a.size != b.size:
        print(ours, a.mode, 'size', len(a.info.get('icc_profile') or b''))
        continue
    d = ImageChops.difference(a.convert('RGBA'), b.convert('RGBA')).getextrema()
    print(ours, a.mode, max(x[1] for x in d), len(a.info.get('icc_profile') or b''))
)";

struct Verdict {
    std::string mode;
    std::string difference;
    int profileBytes = -1;
};

std::map<std::string, Verdict> Compare(
    const std::vector<std::pair<std::string, std::string>>& pairs) {
    TempDir scripts;
    scripts.Write("compare.py", std::vector<uint8_t>(kCompare, kCompare + strlen(kCompare)));
    std::string command = "/usr/bin/python3 " + scripts.Path("compare.py");
    for (const auto& [ours, reference] : pairs)
        command += " " + ours + " " + reference;
    std::istringstream lines(Shell(command + " 2>&1"));
    std::map<std::string, Verdict> verdicts;
    std::string path;
    Verdict verdict;
    while (lines >> path >> verdict.mode >> verdict.difference >> verdict.profileBytes) {
        verdicts[path] = verdict;
    }
    return verdicts;
}

TEST(Peers, PngsWeWriteShowWhatImageMagickSeesInTheTga) {
    if (!tgatest::HavePillow() || !tgatest::HaveImageMagick()) {
        GTEST_SKIP() << "needs Debian's python3-pil and imagemagick";
    }
    struct Case {
        const char* sample;
        const char* mode;
        const char* difference;  // 1 where 5-bit values are widened: some tools scale by 255/31
        int profileBytes;
    };
    const Case cases[] = {
        {"grey", "L", "0", 0},
        {"grey-rle", "L", "0", 0},
        {"indexed-map15", "P", "1", 0},
        {"indexed-map16", "P", "1", 0},
        {"indexed-map24-first16", "P", "0", 0},
        {"indexed-map32-rle", "P", "0", 0},
        {"rgb16", "RGB", "1", 0},
        {"rgb16-rle", "RGB", "1", 0},
        {"rgb24", "RGB", "0", 0},
        {"rgb24-top-down", "RGB", "0", 0},
        {"rgb24-right-left", "RGB", "0", 0},
        {"rgb24-rle", "RGB", "0", 0},
        {"rgb32", "RGBA", "0", 0},
        {"rgb32-rle-right-left", "RGBA", "0", 0},
        {"rgb24-footer-profile", "RGB", "0", 292},
    };
    TempDir dir;
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sample);
        const std::string tga = SamplePath(std::string(c.sample) + ".tga");
        const std::string ours = dir.Path(std::string(c.sample) + ".png");
        const std::string reference = dir.Path(std::string(c.sample) + "-magick.png");
        tgatest::Outcome outcome = RunTgahost({"convert", tga, ours});
        ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
        // ImageMagick labels the orientation instead of applying it; -auto-orient applies it.
        int status = -1;
        Shell("/usr/bin/convert " + tga + " -auto-orient -define png:color-type=6 " + reference,
              &status);
        ASSERT_EQ(status, 0);
        pairs.emplace_back(ours, reference);
    }
    std::map<std::string, Verdict> verdicts = Compare(pairs);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sample);
        const Verdict& verdict = verdicts[dir.Path(std::string(c.sample) + ".png")];
        EXPECT_EQ(verdict.mode, c.mode);
        EXPECT_EQ(verdict.difference, c.difference);
        EXPECT_EQ(verdict.profileBytes, c.profileBytes);
    }
}

// PNGs of each colour type made by Pillow (and an interlaced one by ImageMagick), saved as TGA
// through the plug-in, then decoded by ImageMagick.
constexpr const char* kMakePngs = R"(
import sys, random
from PIL import Image
d = sys.argv[1]
noise = random.Random(3)
rgba = Image.new('RGBA', (150, 7))
rgba.putdata([(noise.randrange(256), x % 256, y * 30, (x * 7) % 256) for y in range(7) for x in range(150)])
rgba.save(d + '/rgba.png')
rgba.convert('RGB').save(d + '/rgb.png')
rgba.convert('L').save(d + '/grey.png')
rgba.convert('LA').save(d + '/grey-alpha.png')
p = rgba.convert('RGB').quantize(40)
p.save(d + '/palette.png')
p.save(d + '/palette-transparent.png', transparency=3)
Image.new('1', (9, 5), 1).save(d + '/bilevel.png')
Image.new('RGB', (1, 1), (10, 20, 30)).save(d + '/one.png')
)";

TEST(Peers, TgaFilesWeWriteFromPngsReadBackToTheSamePixels) {
    if (!tgatest::HavePillow() || !tgatest::HaveImageMagick()) {
        GTEST_SKIP() << "needs Debian's python3-pil and imagemagick";
    }
    TempDir dir;
    dir.Write("make.py", std::vector<uint8_t>(kMakePngs, kMakePngs + strlen(kMakePngs)));
    int status = -1;
    Shell("/usr/bin/python3 " + dir.Path("make.py") + " " + dir.path(), &status);
    ASSERT_EQ(status, 0);
    Shell("/usr/bin/convert " + dir.Path("rgba.png") + " -interlace PNG " +
              dir.Path("interlaced.png"),
          &status);
    ASSERT_EQ(status, 0);
    Shell("/usr/bin/convert " + dir.Path("rgb.png") + " -depth 16 " + dir.Path("rgb16bit.png"),
          &status);
    ASSERT_EQ(status, 0);
    const char* pictures[] = {
        "rgba",    "rgb", "grey",       "grey-alpha", "palette", "palette-transparent",
        "bilevel", "one", "interlaced", "rgb16bit"};
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const char* picture : pictures) {
        SCOPED_TRACE(picture);
        const std::string name = picture;
        tgatest::Outcome outcome =
            RunTgahost({"convert", dir.Path(name + ".png"), dir.Path(name + ".tga")});
        ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
        Shell("/usr/bin/convert " + dir.Path(name + ".tga") +
                  " -auto-orient -define png:color-type=6 " + dir.Path(name + "-magick.png"),
              &status);
        ASSERT_EQ(status, 0);
        pairs.emplace_back(dir.Path(name + "-magick.png"), dir.Path(name + ".png"));
    }
    std::map<std::string, Verdict> verdicts = Compare(pairs);
    for (const char* picture : pictures) {
        SCOPED_TRACE(picture);
        EXPECT_EQ(verdicts[dir.Path(std::string(picture) + "-magick.png")].difference, "0");
    }
}

}  // namespace
