// Files written by other programs, read through the plug-in and compared pixel for pixel with
// the same program's own decoding of them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "tests/read/PeerTools.h"
#include "tests/read/ReadHarness.h"

namespace {

using tgatest::Bytes;
using tgatest::Raster;
using tgatest::ReadOutcome;
using tgatest::ReadThroughHost;
using tgatest::TempFile;

// 37 x 23 pixels of a dozen colours in runs that cross rows, with four alpha levels.
Raster SourcePicture() {
    Raster raster{37, 23, 4, {}};
    // The fixed seed gives the same picture on each call, so every test and every run starts from
    // the same source.
    std::mt19937 random(20);
    const uint8_t colours[12][3] = {{0, 0, 0},    {255, 255, 255}, {255, 0, 0},   {0, 255, 0},
                                    {0, 0, 255},  {128, 64, 32},   {17, 99, 201}, {250, 5, 128},
                                    {66, 66, 66}, {200, 180, 10},  {1, 2, 3},     {90, 240, 170}};
    size_t pixels = size_t(raster.width) * raster.height;
    // 37 x 23 is 851 pixels, or 3404 bytes. Runs are 1 to 60 pixels long, so those above 37 must
    // cross a row; the inner limit cuts the last run so that the picture ends at exactly 851
    // pixels.
    while (raster.pixels.size() < pixels * 4) {
        const uint8_t* colour = colours[random() % 12];
        // Gives 0, 85, 170 or 255, chosen for each run, so alpha stays constant wherever the
        // colour does.
        uint8_t alpha = uint8_t(85 * (random() % 4));
        size_t run = 1 + random() % 60;
        for (size_t i = 0; i < run && raster.pixels.size() < pixels * 4; ++i) {
            raster.pixels.insert(raster.pixels.end(), {colour[0], colour[1], colour[2], alpha});
        }
    }
    return raster;
}

// Expects four bytes a pixel: it steps by four and copies the first three.
Raster WithoutAlpha(const Raster& rgba) {
    Raster rgb{rgba.width, rgba.height, 3, {}};
    for (size_t i = 0; i < rgba.pixels.size(); i += 4) {
        rgb.pixels.insert(rgb.pixels.end(), rgba.pixels.begin() + i, rgba.pixels.begin() + i + 3);
    }
    return rgb;
}

// Our decoding against a reference of RGBA pixels. 5-bit values may differ by one: some
// programs widen them by 255 / 31 where the plug-in repeats the top bits.
void ExpectSamePicture(const ReadOutcome& outcome, const Bytes& referenceRgba, int tolerance,
                       bool compareAlpha) {
    // A failed ASSERT leaves only this function; the caller's loop goes on with its next
    // combination.
    ASSERT_EQ(outcome.code, 0);
    Bytes ours = tgatest::AsRgb(outcome);
    size_t pixels = ours.size() / 3;
    ASSERT_EQ(referenceRgba.size(), pixels * 4) << "the reference has another size";
    // Limits the output for a picture that is wrong throughout. The limit is tested once a pixel,
    // so a pixel begun with four mismatches can bring the total to eight.
    int mismatches = 0;
    for (size_t k = 0; k < pixels && mismatches < 5; ++k) {
        for (int j = 0; j < 4; ++j) {
            // When alpha is not compared, the reference's own value stands on both sides and the
            // difference is 0. When it is, the image must hold four bytes a pixel, so callers ask
            // for it only with 32-bit files.
            int mine = j < 3 ? ours[3 * k + j]
                             : (compareAlpha ? outcome.image[4 * k + 3] : referenceRgba[4 * k + 3]);
            int theirs = referenceRgba[4 * k + j];
            if (std::abs(mine - theirs) > tolerance) {
                ADD_FAILURE() << "pixel " << k << " channel " << j << ": " << mine << " vs "
                              << theirs;
                ++mismatches;
            }
        }
    }
}

// Yields raw 8-bit RGBA on standard output. -auto-orient turns the picture upright, so the
// reference is in the same row and pixel order whichever way the file stores it, and the tga:
// prefix names the format without relying on the file's name.
bool DecodeWithImageMagick(const TempFile& tga, Bytes* rgba) {
    return tgatest::RunCapture(
        std::string(tgatest::kImageMagick) + " tga:" + tga.path() + " -auto-orient -depth 8 rgba:-",
        rgba);
}

TEST(PeerTools, ImageMagickFiles) {
    if (!tgatest::Executable(tgatest::kImageMagick)) GTEST_SKIP() << "no ImageMagick";
    TempFile source(tgatest::ToNetpbm(SourcePicture()));
    struct Case {
        const char* options;
        uint16_t mode;
        uint8_t depth;
    };
    // The options, the colour mode the host should be given and the depth the file should have:
    // grey is mode 1, colour-mapped 2 and true colour 3.
    const Case kinds[] = {
        {"-type TrueColor", 3, 24}, {"-type TrueColorAlpha", 3, 32},
        {"-type Grayscale", 1, 8},  {"-type Palette", 2, 8},
        {"-depth 5", 3, 16},
    };
    for (const Case& kind : kinds) {
        for (const char* compression : {"-compress None", "-compress RLE"}) {
            // The empty string leaves the orientation to the program; the other asks for the
            // top-left corner first.
            for (const char* orientation : {"", "-orient TopLeft"}) {
                std::string options =
                    std::string(kind.options) + " " + compression + " " + orientation;
                SCOPED_TRACE(options);
                TempFile tga;
                ASSERT_TRUE(tgatest::Run(std::string(tgatest::kImageMagick) + " pam:" +
                                         source.path() + " " + options + " tga:" + tga.path()));
                Bytes file = tga.Contents();
                // Guards the look at byte 16 below, which is the header's pixel depth.
                ASSERT_GE(file.size(), 18u);
                // Makes sure the intended kind of file was written. Had the program chosen another
                // depth, the comparison might pass while testing a different format.
                ASSERT_EQ(file[16], kind.depth) << "the depth asked for";
                Bytes reference;
                ASSERT_TRUE(DecodeWithImageMagick(tga, &reference));
                ReadOutcome outcome = ReadThroughHost(file);
                EXPECT_EQ(outcome.info.colorMode, kind.mode);
                // The reference is decoded from the written file, not taken from the source, so
                // what is lost by turning to grey, a palette or 5 bits does not count. Only 16-bit
                // files need the tolerance: the 5-bit value 3 becomes 24 when its top bits are
                // repeated, but 3 * 255 / 31 rounds to 25.
                ExpectSamePicture(outcome, reference, kind.depth == 16 ? 1 : 0, kind.depth == 32);
            }
        }
    }
}

// Pillow writes from raw RGBA bytes and decodes to them; every TGA is opened as TGA, since it
// takes a file with a 10-byte image ID for another format otherwise.
constexpr const char* kPillowScript = R"(
import sys
from PIL import Image
if sys.argv[1] == "write":
    _, _, raw, width, height, mode, compression, orientation, out = sys.argv
    im = Image.frombytes("RGBA", (int(width), int(height)), open(raw, "rb").read())
    if mode == "P":
        im = im.convert("RGB").convert("P", palette=Image.ADAPTIVE, colors=12)
    else:
        im = im.convert(mode)
    options = {"compression": "tga_rle"} if compression == "rle" else {}
    im.save(out, "TGA", orientation=int(orientation), **options)
else:
    im = Image.open(sys.argv[2], formats=["TGA"])
    im.load()
    sys.stdout.buffer.write(im.convert("RGBA").tobytes())
)";

TEST(PeerTools, PillowFiles) {
    if (!tgatest::PillowPresent()) GTEST_SKIP() << "no Pillow";
    const std::string script(kPillowScript);
    // The script is stored in a temporary file that the commands below run, so it must last until
    // the end of the test.
    TempFile program(Bytes(script.begin(), script.end()));
    Raster picture = SourcePicture();
    TempFile raw(picture.pixels);
    const struct {
        const char* mode;
        uint16_t hostMode;
    } modes[] = {{"L", 1}, {"P", 2}, {"RGB", 3}, {"RGBA", 3}};
    for (const auto& mode : modes) {
        for (const char* compression : {"raw", "rle"}) {
            for (const char* orientation : {"-1", "1"}) {
                SCOPED_TRACE(std::string(mode.mode) + " " + compression + " orientation " +
                             orientation);
                TempFile tga;
                // The order of the arguments is fixed by the script, which unpacks exactly nine
                // values including its own path. The size 37 23 repeats that of SourcePicture and
                // has to change with it, since the raw file does not carry it.
                ASSERT_TRUE(tgatest::Run(std::string(tgatest::kPython) + " " + program.path() +
                                         " write " + raw.path() + " 37 23 " + mode.mode + " " +
                                         compression + " " + orientation + " " + tga.path()));
                Bytes reference;
                // Pillow cannot read back run packets that cross rows; ImageMagick's decoding
                // then stands in.
                if (!tgatest::RunCapture(std::string(tgatest::kPython) + " " + program.path() +
                                             " read " + tga.path(),
                                         &reference)) {
                    // Without ImageMagick this fails the test instead of skipping it, but only
                    // when Pillow could not decode the file itself.
                    ASSERT_TRUE(tgatest::Executable(tgatest::kImageMagick) &&
                                DecodeWithImageMagick(tga, &reference));
                }
                ReadOutcome outcome = ReadThroughHost(tga.Contents());
                EXPECT_EQ(outcome.info.colorMode, mode.hostMode);
                // No tolerance, as none of these modes stores 5-bit values. Alpha is compared for
                // RGBA alone, the one mode here that stores it.
                ExpectSamePicture(outcome, reference, 0, std::string(mode.mode) == "RGBA");
            }
        }
    }
    SCOPED_TRACE("grey with alpha is 16-bit grey, which the plug-in does not take");
    TempFile tga;
    // LA holds 8 bits of grey and 8 of alpha. The written file is not empty or damaged, so the
    // refusal expected below comes from its kind.
    ASSERT_TRUE(tgatest::Run(std::string(tgatest::kPython) + " " + program.path() + " write " +
                             raw.path() + " 37 23 LA raw -1 " + tga.path()));
    EXPECT_EQ(ReadThroughHost(tga.Contents()).code, tgatest::kErrBadParameters);
}

TEST(PeerTools, NetpbmFiles) {
    // These two are needed for the test as a whole. The writer of the 32-bit file is looked for
    // inside the loop, so without it only its own rows are passed over.
    if (!tgatest::Executable(tgatest::kPpmToTga) || !tgatest::Executable(tgatest::kTgaToPpm)) {
        GTEST_SKIP() << "no netpbm";
    }
    Raster rgba = SourcePicture();
    TempFile ppm(tgatest::ToNetpbm(WithoutAlpha(rgba)));
    TempFile pam(tgatest::ToNetpbm(rgba));
    // The green channel serves as the grey picture. It keeps the runs of the source, so the
    // run-length writer still has long packets to produce.
    Raster grey{rgba.width, rgba.height, 1, {}};
    for (size_t i = 0; i < rgba.pixels.size(); i += 4)
        grey.pixels.push_back(rgba.pixels[i + 1]);
    TempFile pgm(tgatest::ToNetpbm(grey));
    struct Case {
        const char* program;
        const char* options;
        // Points to one of the temporary files above without owning it; they must outlive the
        // table.
        const TempFile* input;
        uint16_t mode;
        uint8_t depth;
    };
    const Case cases[] = {
        {tgatest::kPpmToTga, "-mono", &pgm, 1, 8},
        {tgatest::kPpmToTga, "-cmap", &ppm, 2, 8},
        {tgatest::kPpmToTga, "-rgb", &ppm, 3, 24},
        {tgatest::kPamToTga, "-rgb", &pam, 3, 32},
    };
    for (const Case& c : cases) {
        // These programs compress unless told otherwise, so the empty string gives the run-length
        // file and -norle the plain one.
        for (const char* rle : {"", "-norle"}) {
            SCOPED_TRACE(std::string(c.program) + " " + c.options + " " + rle);
            if (!tgatest::Executable(c.program)) continue;
            Bytes file;
            ASSERT_TRUE(tgatest::RunCapture(
                std::string(c.program) + " " + c.options + " " + rle + " " + c.input->path(),
                &file));
            ASSERT_GE(file.size(), 18u);
            ASSERT_EQ(file[16], c.depth);
            // The writer's output was captured from its standard output, so it is stored again to
            // give tgatoppm a path to read.
            TempFile tga(file);
            Bytes decoded;
            ASSERT_TRUE(
                tgatest::RunCapture(std::string(tgatest::kTgaToPpm) + " " + tga.path(), &decoded));
            Raster reference = tgatest::FromNetpbm(decoded);
            // The loop below takes three bytes a pixel, so a reference of one channel would be
            // split wrongly, grey input included.
            ASSERT_EQ(reference.channels, 3);
            // tgatoppm gives colour only; the alpha that pamtotga stores is the source's.
            Bytes referenceRgba;
            for (size_t k = 0; k < reference.pixels.size() / 3; ++k) {
                referenceRgba.insert(referenceRgba.end(), reference.pixels.begin() + 3 * k,
                                     reference.pixels.begin() + 3 * k + 3);
                // Pixel k of the reference and of the source must be the same place, which holds
                // because both are in upright row order. The 255 given to the other depths only
                // fills the fourth byte; alpha is not compared for them.
                referenceRgba.push_back(c.depth == 32 ? rgba.pixels[4 * k + 3] : 255);
            }
            ReadOutcome outcome = ReadThroughHost(file);
            EXPECT_EQ(outcome.info.colorMode, c.mode);
            ExpectSamePicture(outcome, referenceRgba, 0, c.depth == 32);
        }
    }
}

}  // namespace
