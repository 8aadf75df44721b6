// Files that the plug-in writes, read back by decoders that no one here wrote: stb_image,
// Pillow and ImageMagick must each see exactly the pixels the host gave.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "tests/support/TempFile.h"
#include "tests/write/WriteSupport.h"

#if __has_include(<stb/stb_image.h>)
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#include <stb/stb_image.h>
// Set only where the header was found; the StbImage test skips itself without it.
// STB_IMAGE_IMPLEMENTATION above puts the decoder's function bodies into this source, so no other
// source linked with it may define that too.
#define TGA_HAVE_STB 1
#endif

namespace {

using tgahost::Host;
using tgahost::Instance;
namespace field = tgahost::field;
using namespace tgatest;

constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kConvert = "/usr/bin/convert";
// The exit status of the Pillow script when Pillow is not installed.
constexpr int kNoPillow = 3;

// hostChannels is what the host supplies, while bits and rle go into the options record and shape
// the file. The two sides may disagree, as with 3 channels saved at 32 bits.
struct PeerCase {
    const char* reason;
    int16_t columns;
    int16_t rows;
    uint16_t hostChannels;
    uint8_t bits;
    uint8_t rle;
    bool noise;
};

// Between them the rows cover both host channel counts with both file depths. A width of 129 needs
// a second raw packet for noise, 128 pixels and then 1.
const PeerCase kCases[] = {
    {"a single pixel, raw", 1, 1, 3, 24, 0, false},
    {"a single pixel, run-length", 1, 1, 4, 32, 1, false},
    {"1000 x 3, runs longer than any packet", 1000, 3, 3, 24, 1, false},
    {"1000 x 3 with alpha", 1000, 3, 4, 32, 1, false},
    {"1000 x 3 uncompressed", 1000, 3, 4, 32, 0, false},
    {"129 wide: one pixel past a full raw packet", 129, 2, 3, 24, 1, true},
    {"129 wide noise with alpha", 129, 2, 4, 32, 1, true},
    {"a tall narrow picture", 3, 200, 3, 32, 1, false},
    {"a 3-channel host saved with alpha is opaque", 300, 7, 3, 32, 0, false},
    {"a 4-channel host saved without alpha", 300, 7, 4, 24, 1, false},
    {"noise in every row, uncompressed", 257, 5, 3, 24, 0, true},
};

// The pixels as the peers hand them back: red, green, blue, alpha; opaque without alpha.
Bytes ExpectedRgba(const Picture& picture, int bits) {
    Bytes out;
    for (int y = 0; y < picture.rows; ++y) {
        for (int x = 0; x < picture.columns; ++x) {
            const uint8_t* p = picture.Pixel(y, x);
            // The host's alpha counts only if the file has room for it and the host has a fourth
            // channel. With 3 channels p[3] would be the next pixel's red, or lie past the end at
            // the last pixel, so the channel count is tested before it is read.
            const uint8_t alpha = bits == 32 && picture.channels == 4 ? p[3] : 0xFF;
            out.insert(out.end(), {p[0], p[1], p[2], alpha});
        }
    }
    return out;
}

bool CanRun(const char* path) {
    return access(path, X_OK) == 0;
}

class PeerReaders : public ::testing::Test {
  protected:
    // Writes every case through the plug-in and hands the file and the expected pixels on.
    void ForEachWrittenFile(const std::function<void(const TempFile&, const Bytes&)>& check) {
        // A fatal failure or a skip inside check returns from that lambda alone, so the loop goes
        // on to the next case. The assertions in this body end the whole loop.
        for (const PeerCase& c : kCases) {
            SCOPED_TRACE(c.reason);
            // A new host and instance for each case keep state from passing between cases and let
            // the handle count below speak for this save alone.
            Host host{LoadedPlugin().entry()};
            Instance instance;
            host.block().SetPointer(field::optionsHandle,
                                    HandleWith(host, InfoRecordBytes(c.bits, c.rle)));
            const Picture picture = c.noise ? NoisePicture(c.rows, c.columns, c.hostChannels)
                                            : MixedPicture(c.rows, c.columns, c.hostChannels);
            PictureSource source(picture);
            TempFile file;
            ASSERT_EQ(
                tgahost::WriteImage(host, instance, file.handle(),
                                    {picture.rows, picture.columns, picture.channels}, source),
                0);
            host.Release(instance);
            // The options handle was made by this test, not by the plug-in, so it must be disposed
            // of here before the live handles are expected to be 0.
            host.DisposeHandle(host.block().GetPointer<void*>(field::optionsHandle));
            ASSERT_EQ(host.liveHandles(), 0u);
            // The check runs while file is still in scope, since the outside programs open it by
            // its path.
            check(file, ExpectedRgba(picture, c.bits));
        }
    }
};

TEST_F(PeerReaders, StbImage) {
#ifndef TGA_HAVE_STB
    GTEST_SKIP() << "stb_image.h is not installed";
#else
    ForEachWrittenFile([](const TempFile& file, const Bytes& expected) {
        const Bytes bytes = file.Contents();
        int width = 0, height = 0, channels = 0;
        // The last argument asks for 4 channels whatever the file holds, with alpha 255 where it
        // has none; the file's own count lands in channels, which is not compared.
        uint8_t* pixels =
            stbi_load_from_memory(bytes.data(), int(bytes.size()), &width, &height, &channels, 4);
        ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
        // The pixels are copied so that the decoder's buffer can be freed before the comparison.
        const Bytes decoded(pixels, pixels + size_t(width) * height * 4);
        stbi_image_free(pixels);
        EXPECT_EQ(decoded, expected);
    });
#endif
}

TEST_F(PeerReaders, Pillow) {
    if (!CanRun(kPython)) GTEST_SKIP() << kPython << " is not installed";
    ForEachWrittenFile([](const TempFile& file, const Bytes& expected) {
        TempFile out;
        // The shell passes the script through in single quotes, so the Python strings inside use
        // double quotes. The line breaks and one-space indents are Python syntax and must stay.
        // argv[1] is the written file and argv[2] receives bare RGBA bytes without a header.
        const std::string command =
            std::string(kPython) +
            " -c 'import sys\n"
            "try:\n from PIL import Image\n"
            "except ImportError:\n sys.exit(3)\n"
            "open(sys.argv[2], \"wb\").write(Image.open(sys.argv[1]).convert(\"RGBA\").tobytes())'"
            " " +
            file.path() + " " + out.path();
        // system returns a wait status, not the exit code: on Linux an exit with 3 arrives as
        // 0x300, so it has to be unpacked before it is compared with kNoPillow.
        const int status = std::system(command.c_str());
        if (WIFEXITED(status) && WEXITSTATUS(status) == kNoPillow) GTEST_SKIP() << "no Pillow";
        // An exception in the script, such as a file Pillow cannot decode, exits with a nonzero
        // status and fails here.
        ASSERT_EQ(status, 0);
        EXPECT_EQ(out.Contents(), expected);
    });
}

TEST_F(PeerReaders, ImageMagick) {
    if (!CanRun(kConvert)) GTEST_SKIP() << kConvert << " is not installed";
    ForEachWrittenFile([](const TempFile& file, const Bytes& expected) {
        TempFile out;
        // The "tga:" prefix names the input format, so it need not be told from the file's name.
        // "-depth 8 rgba:" writes four plain bytes a pixel with no header, the layout of the
        // expected bytes. Messages are discarded and the exit status alone decides.
        const std::string command = std::string(kConvert) + " tga:" + file.path() +
                                    " -depth 8 rgba:" + out.path() + " 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(out.Contents(), expected);
    });
}

}  // namespace
