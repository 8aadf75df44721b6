// PNGs whose image data is deflated in pieces across threads: the same bytes whatever the
// number of threads, one IDAT chunk a piece, and pixels that Pillow, ImageMagick and zlib itself
// read back as the TGA file held them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/cli/CliSupport.h"
#include "tests/support/TgaBuilder.h"
#include "tgahost/cli/commands/Commands.h"
#include "tgahost/cli/formats/png/PngCodec.h"
#include "tgahost/cli/formats/png/PngDeflate.h"

namespace {

using tgatest::Bytes;
using tgatest::Shell;
using tgatest::TempDir;
using tgatest::TgaBuilder;

// Checks the PNG in argv[1] against the RGBA bytes in argv[2]: Pillow's pixels, and zlib's own
// inflation of the IDAT chunks joined (which checks the stream's end and its checksum) to
// `rows` rows of `rowBytes` bytes and a filter byte each. Prints "ok" or what differs.
constexpr const char* kCheck = R"(
import sys, struct, zlib
from PIL import Image
png, rgba, rows, row_bytes = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
data = open(png, 'rb').read()
at, idat = 8, []
while at < len(data):
    length, kind = struct.unpack('>I4s', data[at:at + 8])
    if kind == b'IDAT':
        idat.append(data[at + 8:at + 8 + length])
    at += 12 + length
raw = zlib.decompress(b''.join(idat))
if len(raw) != rows * (row_bytes + 1):
    print('inflated to', len(raw), 'bytes')
elif Image.open(png).convert('RGBA').tobytes() != open(rgba, 'rb').read():
    print('Pillow reads other pixels')
else:
    print('ok')
)";

// The IDAT chunks of a PNG file.
int CountIdat(const Bytes& png) {
    int count = 0;
    for (size_t at = 8; at + 8 <= png.size();) {
        const uint32_t length = uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 |
                                uint32_t(png[at + 2]) << 8 | png[at + 3];
        if (std::memcmp(&png[at + 4], "IDAT", 4) == 0) ++count;
        at += 12 + size_t(length);
    }
    return count;
}

// A photo-like value: smooth across the picture, with some noise.
uint8_t Sample(int x, int y, int c) {
    uint32_t h = uint32_t(x) * 0x9E3779B1u ^ uint32_t(y * 4 + c) * 0x85EBCA77u;
    h ^= h >> 15;
    return uint8_t((x + 2 * y + 50 * c) / 3 + int(h & 15));
}

struct Picture {
    const char* why;
    int width;
    int height;
    int depth;           // 8 (grey or indexed), 24 or 32
    bool indexed;        // 8 bits through a map of 256 entries
    uint8_t descriptor;  // 0x20 top down, as the chunks are encoded; 0 bottom up, spooled
    int pngChannels;     // the bytes a pixel that the PNG's rows hold
};

// The TGA file of the picture and the RGBA pixels that it shows, top down.
void Build(const Picture& p, Bytes* tga, Bytes* rgba) {
    const uint8_t kind = p.indexed      ? tgahost::kTgaKindColorMapped
                         : p.depth == 8 ? tgahost::kTgaKindGrey
                                        : tgahost::kTgaKindTrueColor;
    const int bytes = int(tgahost::row_path::FileBytesOf(kind, uint8_t(p.depth)));
    Bytes map, pixels(size_t(p.width) * p.height * size_t(bytes));
    for (int i = 0; i < 256; ++i)
        map.insert(map.end(), {uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * 3 + 1)});
    rgba->assign(size_t(p.width) * p.height * 4, 255);
    for (int y = 0; y < p.height; ++y) {
        const int fileRow = p.descriptor & 0x20 ? y : p.height - 1 - y;
        for (int x = 0; x < p.width; ++x) {
            uint8_t* out = &(*rgba)[(size_t(y) * p.width + x) * 4];
            uint8_t* in = &pixels[(size_t(fileRow) * p.width + x) * size_t(bytes)];
            if (p.depth == 8) {
                in[0] = Sample(x, y, 0);
                const uint8_t* entry = &map[size_t(in[0]) * 3];
                const uint8_t grey[3] = {in[0], in[0], in[0]};
                const uint8_t* bgr = p.indexed ? entry : grey;
                out[0] = bgr[2];
                out[1] = bgr[1];
                out[2] = bgr[0];
                continue;
            }
            for (int c = 0; c < bytes; ++c)
                in[c] = Sample(x, y, c);
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            if (p.depth == 32) out[3] = in[3];
        }
    }
    TgaBuilder builder;
    builder.Size(int16_t(p.width), int16_t(p.height)).Depth(uint8_t(p.depth)).Pixels(pixels);
    if (p.indexed) {
        builder.Type(1).Map(0, 256, 24, map);
    } else if (p.depth == 8) {
        builder.Type(3);
    }
    builder.Descriptor(uint8_t(p.descriptor | (p.depth == 32 ? 8 : 0)));
    *tga = builder.Build();
}

TEST(PngThreads, PiecesGiveTheSameBytesWhateverTheThreadsAndReadBackWhole) {
    const Picture pictures[] = {
        {"RGB, a last piece of fewer rows", 400, 700, 24, false, 0x20, 3},
        {"RGB and alpha, filters four bytes back", 300, 500, 32, false, 0x20, 4},
        {"grey, the height a whole number of pieces", 1000, 390, 8, false, 0x20, 1},
        {"palette values", 640, 410, 8, true, 0x20, 1},
        {"RGB stored bottom up, encoded from the spool", 400, 300, 24, false, 0x00, 3},
    };
    const bool peers = tgatest::HavePillow() && tgatest::HaveImageMagick();
    TempDir dir;
    dir.Write("check.py", Bytes(kCheck, kCheck + std::strlen(kCheck)));
    const tgahost::cli::Options options{TGA_PLUGIN_PATH};
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.why);
        Bytes tga, rgba;
        Build(p, &tga, &rgba);
        ASSERT_TRUE(dir.Write("in.tga", tga));
        ASSERT_TRUE(dir.Write("expected.rgba", rgba));
        Bytes single;
        for (int threads : {1, 2, 7}) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            const std::string out = "out" + std::to_string(threads) + ".png";
            ASSERT_EQ(
                tgahost::cli::RunConvert(options, {"--no-progress", "-j", std::to_string(threads),
                                                   dir.Path("in.tga"), dir.Path(out)}),
                0);
            const Bytes png = dir.Read(out);
            if (threads == 1) {
                single = png;
                continue;
            }
            EXPECT_TRUE(png == single) << "the bytes depend on the pieces only";
        }

        const size_t rowBytes = size_t(p.width) * size_t(p.pngChannels);
        const int pieceRows = int(tgahost::cli::kPngPieceBytes / (rowBytes + 1));
        const int pieces = (p.height + pieceRows - 1) / pieceRows;
        ASSERT_GT(pieces, 2);
        EXPECT_EQ(CountIdat(single), pieces) << "one IDAT chunk a piece";

        if (!peers) continue;
        const std::string ours = dir.Path("out7.png");
        EXPECT_EQ(Shell("/usr/bin/python3 " + dir.Path("check.py") + " " + ours + " " +
                        dir.Path("expected.rgba") + " " + std::to_string(p.height) + " " +
                        std::to_string(rowBytes) + " 2>&1"),
                  "ok\n");
        int status = -1;
        Shell("/usr/bin/convert " + ours + " -depth 8 rgba:" + dir.Path("magick.rgba"), &status);
        ASSERT_EQ(status, 0);
        EXPECT_TRUE(dir.Read("magick.rgba") == rgba) << "ImageMagick reads the same pixels";
    }
    if (!peers) GTEST_SKIP() << "the pixels need Debian's python3-pil and imagemagick";
}

// The encoder itself, told its threads: the same bytes from one thread as from several.
TEST(PngThreads, TheEncoderGivesTheSameBytesWithAnyThreads) {
    const int width = 333, height = 900;  // RGB and alpha: 1333 filtered bytes a row
    TempDir dir;
    Bytes single;
    for (int threads : {1, 2, 7}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        std::string name = "e";
        name += std::to_string(threads);
        name += ".png";
        const std::string path = dir.Path(name);
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        {
            tgahost::cli::PngEncoder encoder;
            encoder.SetThreads(threads);
            ASSERT_TRUE(encoder.Begin(file, width, height, 4, nullptr, {}));
            Bytes row(size_t(width) * 4);
            for (int y = 0; y < height; ++y) {
                for (size_t i = 0; i < row.size(); ++i)
                    row[i] = Sample(int(i / 4), y, int(i % 4));
                ASSERT_TRUE(encoder.Row(row.data()));
            }
            ASSERT_TRUE(encoder.End()) << encoder.error();
        }
        ASSERT_EQ(std::fclose(file), 0);
        const Bytes png = dir.Read(name);
        if (threads == 1) {
            single = png;
            EXPECT_GT(CountIdat(png), 8) << "many pieces";
        } else {
            EXPECT_TRUE(png == single);
        }
    }
}

// A write that fails while pieces are in flight stops the encoding with libpng's reason, on the
// caller's thread alone as with several, and the threads end with the encoder.
TEST(PngThreads, AWriteThatFailsStopsTheEncoding) {
    // Pieces of rows that do not compress, more than can be in flight at once.
    const int width = 500, height = 2000;
    Bytes row(size_t(width) * 3);
    for (int threads : {1, 7}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        FILE* full = std::fopen("/dev/full", "wb");
        ASSERT_NE(full, nullptr);
        bool ok = true;
        int rows = 0;
        {
            tgahost::cli::PngEncoder encoder;
            encoder.SetThreads(threads);
            ASSERT_TRUE(encoder.Begin(full, width, height, 3, nullptr, {}));
            for (; ok && rows < height; ++rows) {
                for (size_t i = 0; i < row.size(); ++i)
                    row[i] = Sample(int(i), rows, 0) ^ uint8_t(i * 151 + size_t(rows) * 71);
                ok = encoder.Row(row.data());
            }
            if (ok) ok = encoder.End();
            EXPECT_FALSE(ok);
            EXPECT_EQ(encoder.error(), "Write Error");
        }
        EXPECT_LT(rows, height) << "the rows after the failure were refused";
        std::fclose(full);
    }
}

}  // namespace
