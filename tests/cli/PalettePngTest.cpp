// A colour-mapped TGA written as PNG keeps the file's palette, in its order and of its length,
// and the file's indexes, whichever way its rows are stored or packed and wherever its colour
// map starts: as libpng reads the PNG back without expanding it, and as Pillow and ImageMagick
// see it.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/cli/CliSupport.h"
#include "tests/support/TgaBuilder.h"

namespace {

using tgatest::Bytes;
using tgatest::RunTgahost;
using tgatest::TempDir;
using tgatest::TgaBuilder;

// What libpng reads of an indexed PNG, untouched: the palette's triples and the indexes.
struct IndexedPng {
    // PNG has no colour type -1, so a file that could not be opened or read fails the comparison
    // with the palette type.
    int colorType = -1;
    // Three bytes an entry, red first, so entry n starts at byte 3 * n.
    Bytes palette;
    Bytes indexes;  // top row first
};

// Through libpng, which jumps back here on a failure: no C++ object lives in this frame.
bool ReadPng(FILE* file, png_structp png, png_infop info, IndexedPng* read) {
    // setjmp returns 0 at first. After a libpng error control comes back here with another value,
    // and *read may then be half filled, so the caller throws it away.
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_read_info(png, info);
    read->colorType = png_get_color_type(png, info);
    png_colorp colors = nullptr;
    int count = 0;
    // Without a palette chunk this gives 0 and the palette stays empty. The colours belong to
    // libpng's info struct, so they are copied out before the caller destroys it.
    if (png_get_PLTE(png, info, &colors, &count) != 0) {
        for (int i = 0; i < count; ++i) {
            const uint8_t rgb[] = {colors[i].red, colors[i].green, colors[i].blue};
            read->palette.insert(read->palette.end(), rgb, rgb + 3);
        }
    }
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // One byte for each pixel, with row y starting at y * width: in a picture 4 wide, row 1 starts
    // at byte 4. No unpacking is asked of libpng, so indexes stored at fewer than 8 bits would not
    // match the expected bytes.
    read->indexes.resize(size_t(width) * height);
    for (png_uint_32 y = 0; y < height; ++y)
        png_read_row(png, read->indexes.data() + size_t(y) * width, nullptr);
    return true;
}

IndexedPng ReadIndexed(const std::string& path) {
    IndexedPng read;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return read;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Whether the read succeeds or fails, control returns here normally, so the structs and the
    // file are released on both paths.
    if (!ReadPng(file, png, info, &read)) read = IndexedPng{};
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return read;
}

// Taking ints lets the tables below be written as plain numbers without casts. Each is narrowed to
// a byte, so values must lie in 0 to 255.
Bytes Rgb(std::initializer_list<int> values) {
    return Bytes(values.begin(), values.end());
}

TEST(PalettePng, TheFilesPaletteInItsOrderOfItsLengthWithItsIndexes) {
    // The colour map's entries as the file stores them (blue, green, red), and as PNG has them.
    const Bytes fourStored = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255};
    const Bytes four = Rgb({255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});
    Bytes all256Stored, all256;
    for (int k = 0; k < 256; ++k) {
        // Entry 10 is stored as 10, 245, 5 and expected as 5, 245, 10. Blue equals k, so no two
        // entries are alike and a shifted or reordered palette cannot pass.
        all256Stored.insert(all256Stored.end(), {uint8_t(k), uint8_t(255 - k), uint8_t(k / 2)});
        all256.insert(all256.end(), {uint8_t(k / 2), uint8_t(255 - k), uint8_t(k)});
    }
    // Entries for the indexes below the first are none of the file's: the host's tables hold
    // black there.
    const Bytes black2 = Rgb({0, 0, 0, 0, 0, 0});
    // The values are stored low byte first, 0x00 0x7C and 0xE0 0x03. Each 5-bit channel is either
    // 0 or 31, which becomes 0 or 255 however the bits are widened.
    const Bytes from16Bits = Rgb({255, 0, 0, 0, 255, 0});  // 0x7C00 and 0x03E0
    struct Case {
        const char* why;
        Bytes tga;
        Bytes palette;
        Bytes indexes;  // top row first
    };
    // In the bottom-up case the row stored last, 3 3 0 0, is expected first. In the packed case
    // 0x82 is a run of 3 pixels of index 2, and 0x00 is one literal pixel of index 1. Index 6 past
    // a map of 4 needs 7 entries, so three black ones follow the map. A map of 256 entries from
    // index 16 would reach 271: only the first 240 fit below 256, after 16 black ones.
    const Case cases[] = {
        {"4 entries, top down, encoded as the rows come",
         TgaBuilder()
             .Type(1)
             .Depth(8)
             .Descriptor(0x20)
             .Size(4, 2)
             .Map(0, 4, 24, fourStored)
             .Pixels({0, 1, 2, 3, 3, 2, 1, 0})
             .Build(),
         four,
         {0, 1, 2, 3, 3, 2, 1, 0}},
        {"4 entries, bottom up, spooled",
         TgaBuilder()
             .Type(1)
             .Depth(8)
             .Descriptor(0)
             .Size(4, 2)
             .Map(0, 4, 24, fourStored)
             .Pixels({0, 1, 2, 3, 3, 3, 0, 0})
             .Build(),
         four,
         {3, 3, 0, 0, 0, 1, 2, 3}},
        {"run-length packed",
         TgaBuilder()
             .Type(9)
             .Depth(8)
             .Descriptor(0x20)
             .Size(4, 1)
             .Map(0, 4, 24, fourStored)
             .Pixels({0x82, 2, 0x00, 1})
             .Build(),
         four,
         {2, 2, 2, 1}},
        {"the map starts at index 2: its entries at 2 to 5",
         TgaBuilder()
             .Type(1)
             .Depth(8)
             .Descriptor(0x20)
             .Size(3, 1)
             .Map(2, 4, 24, fourStored)
             .Pixels({2, 5, 0})
             .Build(),
         tgatest::Concat(black2, four),
         {2, 5, 0}},
        {"a pixel past the map: the palette reaches it",
         TgaBuilder()
             .Type(1)
             .Depth(8)
             .Descriptor(0x20)
             .Size(2, 1)
             .Map(0, 4, 24, fourStored)
             .Pixels({1, 6})
             .Build(),
         tgatest::Concat(four, Rgb({0, 0, 0, 0, 0, 0, 0, 0, 0})),
         {1, 6}},
        {"16-bit entries",
         TgaBuilder()
             .Type(1)
             .Depth(8)
             .Descriptor(0x20)
             .Size(2, 1)
             .Map(0, 2, 16, {0x00, 0x7C, 0xE0, 0x03})
             .Pixels({1, 0})
             .Build(),
         from16Bits,
         {1, 0}},
        {"all 256 entries",
         TgaBuilder()
             .Type(1)
             .Depth(8)
             .Descriptor(0x20)
             .Size(3, 1)
             .Map(0, 256, 24, all256Stored)
             .Pixels({0, 128, 255})
             .Build(),
         all256,
         {0, 128, 255}},
        {"a map longer than the indexes: those up to 255 taken",
         TgaBuilder()
             .Type(1)
             .Depth(8)
             .Descriptor(0x20)
             .Size(2, 1)
             .Map(16, 256, 24, all256Stored)
             .Pixels({16, 255})
             .Build(),
         tgatest::Concat(Bytes(16 * 3, 0), Bytes(all256.begin(), all256.begin() + 240 * 3)),
         {16, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TempDir dir;
        ASSERT_TRUE(dir.Write("in.tga", c.tga));
        const tgatest::Outcome outcome =
            RunTgahost({"convert", dir.Path("in.tga"), dir.Path("o.png")});
        ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
        const IndexedPng png = ReadIndexed(dir.Path("o.png"));
        EXPECT_EQ(png.colorType, PNG_COLOR_TYPE_PALETTE);
        // Checked apart from the content, so a palette of the wrong length is reported as a count
        // and not only as two long lists of bytes.
        EXPECT_EQ(png.palette.size() / 3, c.palette.size() / 3) << "entries";
        EXPECT_EQ(png.palette, c.palette);
        EXPECT_EQ(png.indexes, c.indexes);
        if (tgatest::HavePillow()) {
            // Builds the text that Python prints for a list, such as "0, 1, 2, 3", with the
            // separator before each index but the first.
            std::string indexes;
            for (uint8_t index : c.indexes)
                indexes += (indexes.empty() ? "" : ", ") + std::to_string(index);
            // Mode P means that Pillow sees an indexed picture too. Its palette is a flat list of
            // channel values, hence the division by 3.
            EXPECT_EQ(tgatest::Shell("/usr/bin/python3 -c \"import sys; from PIL import Image; "
                                     "im = Image.open(sys.argv[1]); print(im.mode, "
                                     "len(im.getpalette()) // 3, list(im.getdata()))\" '" +
                                     dir.Path("o.png") + "'"),
                      "P " + std::to_string(c.palette.size() / 3) + " [" + indexes + "]\n");
        }
        // This leaves the rest of the loop body, so checks that do not need ImageMagick belong
        // above it.
        if (!tgatest::HaveImageMagick()) continue;
        // ImageMagick's colours for the pixels are the palette's at the file's indexes.
        Bytes colours;
        // Index 2 takes bytes 6 to 8. Each index in the cases lies within its expected palette,
        // which this copy relies on.
        for (uint8_t index : c.indexes)
            colours.insert(colours.end(), c.palette.begin() + 3 * index,
                           c.palette.begin() + 3 * index + 3);
        const std::string seen =
            tgatest::Shell("/usr/bin/convert '" + dir.Path("o.png") + "' -depth 8 rgb:-");
        // The output is raw pixel bytes that may include zeros, so it is compared by its full
        // length and not as a C string.
        EXPECT_EQ(Bytes(seen.begin(), seen.end()), colours);
        EXPECT_EQ(tgatest::Shell("/usr/bin/identify -format '%[png:PLTE.number_colors]' '" +
                                 dir.Path("o.png") + "'"),
                  std::to_string(c.palette.size() / 3));
    }
}

}  // namespace
