// The read loop through the loaded plug-in: every kind, depth and orientation, chunks,
// progress and abort, run-length packets across rows, and the codes of data cut short.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>

#include "plugin/format/tga/read/TgaLayout.h"
#include "tests/read/ReadHarness.h"

namespace {

using tgatest::Bytes;
using tgatest::EncodeRle;
using tgatest::kErrEof;
using tgatest::kErrReadData;
using tgatest::kErrUserCanceled;
using tgatest::ReadOutcome;
using tgatest::ReadSetup;
using tgatest::ReadThroughHost;
using tgatest::TgaBuilder;
using tgatest::U32At;

using tgahost::row_path::KindPath;

// What a kind of the kit's table of the reader's rows does to a file pixel on its way to the host.
enum class Kind { kGrey, kMapped, kWidened, kCopied };

// Tests the image kind before the pixel size, so a grey or colour-mapped row keeps its kind
// whatever its bytes. Of the rest, 2 bytes in the file mean widening and other sizes are copied.
// MakePicture and HostBytes both rest on this choice.
Kind KindOf(const KindPath& row) {
    if (row.kind == tgahost::kTgaKindGrey) return Kind::kGrey;
    if (row.kind == tgahost::kTgaKindColorMapped) return Kind::kMapped;
    return row.fileBytes == 2 ? Kind::kWidened : Kind::kCopied;
}

// Bytes a pixel takes once delivered. Only widening changes the count, from 2 to 3; a
// colour-mapped pixel stays one byte because the host receives a palette position, and a 32-bit
// pixel keeps its fourth byte.
int HostBytes(const KindPath& row) {
    return KindOf(row) == Kind::kWidened ? 3 : row.fileBytes;
}

std::string NameOf(const KindPath& row) {
    return "image kind " + std::to_string(row.kind) + ", " + std::to_string(row.depth) + " bits";
}

// Two independent bits make up the four corners: 0x20 set means the top row is stored first, 0x10
// set means each row is stored right to left. MakePicture tests them one by one.
constexpr uint8_t kBottomLeft = 0x00, kTopLeft = 0x20, kBottomRight = 0x10, kTopRight = 0x30;

// Spreads 5 bits over 8 by repeating the top three bits at the low end, so that both ends of the
// range are reached: 0 gives 0, 16 gives 128 + 4 = 132, 31 gives 248 + 7 = 255. The argument must
// be below 32, or bits spill past the byte.
uint8_t Widen(uint32_t five) {
    return uint8_t(five << 3 | five >> 2);
}

// A picture as the host should receive it, and the file that stores it.
struct Picture {
    // The complete file, header and any colour map included, ready for ReadThroughHost.
    Bytes file;
    Bytes expected;  // rows top to bottom in the host's order; indexed: palette positions
    Bytes palette;   // indexed: red, green, blue per table position
};

// Pixels are drawn from a few values so that run-length packets form and cross rows.
Picture MakePicture(const KindPath& row, int width, int height, uint8_t descriptor, bool rle,
                    uint32_t variant) {
    // The variant is the seed, so one variant gives the same picture on each run and a failure can
    // be repeated. The standard fixes this engine's sequence; taking remainders instead of a
    // library distribution keeps the pictures equal across standard libraries too.
    std::mt19937 random(variant);
    auto draw = [&random](int values) { return int(random() % uint32_t(values)); };
    const Kind kind = KindOf(row);
    const int fileBytes = row.fileBytes;
    const int hostBytes = HostBytes(row);
    Picture picture;
    // Two buffers for the same pixels, sized apart because a pixel may differ in size: a 3x2 image
    // of 16 bits takes 18 bytes here and 12 in the file.
    picture.expected.resize(size_t(width) * height * hostBytes);
    Bytes stored(size_t(width) * height * fileBytes);
    // A clear bit 0x20 means that the bottom row comes first, so descriptor 0 is bottom-up.
    const bool bottomUp = (descriptor & 0x20) == 0;
    const bool rightToLeft = (descriptor & 0x10) != 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Five draws in six give 0, 40 or 80, which makes equal neighbours common; the sixth
            // gives any byte, so that the rest of the range and raw packets occur as well.
            int value = draw(6) == 0 ? draw(256) : draw(3) * 40;
            uint8_t* host = &picture.expected[(size_t(y) * width + x) * hostBytes];
            // x and y are the position in the host's image; the file position is mirrored from it.
            // In a 3x2 bottom-right picture, host pixel (0, 0) has file row 1 and column 2, the
            // last of the six stored pixels.
            int fileRow = bottomUp ? height - 1 - y : y;
            int fileColumn = rightToLeft ? width - 1 - x : x;
            uint8_t* file = &stored[(size_t(fileRow) * width + fileColumn) * fileBytes];
            switch (kind) {
                case Kind::kGrey:
                    file[0] = host[0] = uint8_t(value);
                    break;
                case Kind::kMapped:
                    file[0] = uint8_t(value);
                    // The reader is expected to deliver the complement of the stored index. The
                    // palette built further down is turned round in the same way, so the colour a
                    // pixel stands for is unchanged.
                    host[0] = uint8_t(255 - value);
                    break;
                case Kind::kWidened: {
                    // The factors make the three channels differ, so that swapped channels show
                    // up. A value of 40 gives red 8, green 280 % 32 = 24 and blue 520 % 32 = 8.
                    uint32_t r = uint32_t(value) % 32, g = uint32_t(value * 7) % 32,
                             b = uint32_t(value * 13) % 32;
                    // Five bits each for red, green and blue from the top down, stored low byte
                    // first. Bit 15 is set for odd values and has no part in the expected colour,
                    // so a reader that let it into red would fail. For 40 the word is 0x2308,
                    // stored as 0x08, 0x23.
                    uint32_t word = r << 10 | g << 5 | b | uint32_t(value & 1) << 15;
                    file[0] = uint8_t(word);
                    file[1] = uint8_t(word >> 8);
                    host[0] = Widen(r);
                    host[1] = Widen(g);
                    host[2] = Widen(b);
                    break;
                }
                default:
                    for (int j = 0; j < fileBytes; ++j) {
                        // Gives each byte of the pixel its own value, wrapping at 256: 40 yields
                        // 40, 81, 122 and, with four bytes, 163.
                        uint8_t byte = uint8_t(value * (j + 1) + j);
                        file[j] = byte;
                        // The first three bytes change places end for end and the fourth stays
                        // put: 40, 81, 122, 163 in the file becomes 122, 81, 40, 163 in the host.
                        host[j < 3 ? 2 - j : j] = byte;  // blue, green, red (, alpha) in the file
                    }
                    break;
            }
        }
    }
    const uint8_t type = uint8_t(row.kind + (rle ? tgahost::kTgaRleTypeOffset : 0));
    TgaBuilder builder;
    builder.Type(type).Depth(row.depth).Size(int16_t(width), int16_t(height));
    // The encoder gets the whole picture in file order and in units of one file pixel, not row by
    // row, which lets a packet run over the end of a row.
    builder.Descriptor(descriptor).Pixels(rle ? EncodeRle(stored, fileBytes) : stored);
    if (kind == Kind::kMapped) {
        Bytes entries;
        for (int k = 0; k < 256; ++k) {
            // One entry is blue, green, red. Each channel follows its own formula, so a mix-up of
            // channels or positions changes the result; k * 3 wraps at 256.
            entries.insert(entries.end(), {uint8_t(k ^ 0x55), uint8_t(k * 3), uint8_t(255 - k)});
        }
        builder.Map(0, 256, 24, entries);
        picture.palette.resize(768);
        for (int k = 0; k < 256; ++k) {
            // Where entry k must turn up in the host's palette, matching the complemented pixels.
            // Entry 1 is stored as 0x54, 3, 254 and is expected at position 254 as red 254, green
            // 3, blue 0x54.
            int position = 255 - k;
            picture.palette[3 * position] = uint8_t(255 - k);
            picture.palette[3 * position + 1] = uint8_t(k * 3);
            picture.palette[3 * position + 2] = uint8_t(k ^ 0x55);
        }
    }
    picture.file = builder.Build();
    return picture;
}

// Runs each kind through four orientations, raw and run-length, at a tiny and a large size, and
// compares the delivered image with the one MakePicture worked out independently of the reader.
// Each combination gets its own seed through variant.
TEST(ReadLoop, EveryKindOrientationAndCompression) {
    const struct {
        const char* name;
        uint8_t descriptor;
    } orientations[] = {{"bottom-left", kBottomLeft},
                        {"top-left", kTopLeft},
                        {"bottom-right", kBottomRight},
                        {"top-right", kTopRight}};
    // The large size puts rows across read-buffer fills (the rows are no divisor of the read
    // buffer) and, with pixels of 1 byte in the host, the image over more than two chunks.
    const int wide = 1001;
    // The division rounds down, so adding 2 puts the pixel count more than one full row above the
    // larger bound. The factor of 4 on the read buffer leaves room for run-length packing, after
    // which more than two fills must still remain; the checks in the loop confirm it.
    const int tall = int(std::max(2 * tga::kChunkTarget, 4 * tga::kReadBufferSize) / wide + 2);
    const struct { int width, height; } sizes[] = {{3, 2}, {wide, tall}};
    uint32_t variant = 1;
    for (const KindPath& kind : tgahost::row_path::kKindPaths) {
        for (const auto& orientation : orientations) {
            for (bool rle : {false, true}) {
                for (const auto& size : sizes) {
                    SCOPED_TRACE(NameOf(kind) + " " + orientation.name + (rle ? " RLE " : " raw ") +
                                 std::to_string(size.width) + "x" + std::to_string(size.height));
                    Picture picture = MakePicture(kind, size.width, size.height,
                                                  orientation.descriptor, rle, variant++);
                    ReadOutcome outcome = ReadThroughHost(picture.file);
                    ASSERT_EQ(outcome.code, 0);
                    // Compared as a truth value, so a mismatch in the large image does not print
                    // the contents of both buffers.
                    EXPECT_TRUE(outcome.image == picture.expected);
                    if (size.height == tall) {
                        EXPECT_GT(outcome.chunks.size(), 2u);
                        // Guards the test's own premise: if a row divided the read buffer evenly,
                        // no row would straddle two fills and that case would go untested without
                        // notice.
                        EXPECT_NE(tga::kReadBufferSize % (size_t(wide) * kind.fileBytes), 0u)
                            << "a row across two fills";
                        // What stands before the pixel data is the 18-byte header and, for
                        // colour-mapped files, 256 entries of 3 bytes. Without subtracting both,
                        // the next check would count bytes that are not pixels.
                        const size_t map = KindOf(kind) == Kind::kMapped ? 3 * 256 : 0;
                        EXPECT_GT(picture.file.size() - 18 - map, 2 * tga::kReadBufferSize)
                            << "the pixel data take more than two fills";
                    }
                    if (KindOf(kind) == Kind::kMapped) {
                        // The pixels alone prove little for an indexed image, since they are only
                        // positions. The palette has to be turned round along with them for the
                        // colours to be right.
                        for (int position = 0; position < 256; ++position) {
                            ASSERT_EQ(outcome.info.red[position], picture.palette[3 * position]);
                            ASSERT_EQ(outcome.info.green[position],
                                      picture.palette[3 * position + 1]);
                            ASSERT_EQ(outcome.info.blue[position],
                                      picture.palette[3 * position + 2]);
                        }
                    }
                    EXPECT_EQ(outcome.liveBuffers, 0u);
                    EXPECT_EQ(outcome.liveHandles, 0u);
                }
            }
        }
    }
}

// A footer may name an extension area or a developer directory that lies inside the pixel
// data. Neither cuts the pixel data short on any row path: uncompressed rows run as far as the
// file holds them, run-length data up to the footer. The read buffer still takes no more than
// the pixel data.
TEST(ReadLoop, AreasInsideThePixelDataLeaveThemIntact) {
    const struct {
        const char* name;
        // The footer is the last 26 bytes. Its first four hold the extension area's offset and the
        // next four the developer directory's, hence -26 and -22.
        int64_t footerField;  // from the end of the file
    } areas[] = {{"extension area", -26}, {"developer directory", -22}};
    const int wide = 1001;
    // More than two read buffers of pixels at one byte each, so the large size refills the buffer
    // when raw. Packed data are smaller, which is why a check below asks for more than one fill.
    const int tall = int(2 * tga::kReadBufferSize / wide + 2);
    const struct { int width, height; } sizes[] = {{7, 5}, {wide, tall}};
    uint32_t variant = 1;
    for (const KindPath& kind : tgahost::row_path::kKindPaths) {
        // One descriptor for each horizontal direction, since that direction has a say in which
        // row path is taken.
        for (uint8_t descriptor : {kTopLeft, kBottomRight}) {
            for (bool rle : {false, true}) {
                for (const auto& area : areas) {
                    for (const auto& size : sizes) {
                        SCOPED_TRACE(
                            NameOf(kind) +
                            (descriptor == kTopLeft ? " left to right" : " right to left") +
                            (rle ? " RLE, " : " raw, ") + area.name + " " +
                            std::to_string(size.width) + "x" + std::to_string(size.height));
                        Picture picture =
                            MakePicture(kind, size.width, size.height, descriptor, rle, variant++);
                        // The picture's pixel data, then a footer that names the middle
                        // of them.
                        const size_t start = 18 + (KindOf(kind) == Kind::kMapped ? 3 * 256 : 0);
                        const size_t pixelBytes = picture.file.size() - start;
                        // An offset from the start of the file, not from the pixel data. A raw
                        // grey 7x5 picture has 35 pixel bytes from 18 on, so the footer points at
                        // 18 + 17 = 35.
                        const uint32_t inside = uint32_t(start + pixelBytes / 2);
                        // Only the last 26 bytes of this otherwise unused file are taken, which
                        // yields a footer to append to a picture that is already built.
                        const Bytes bare = TgaBuilder().Footer().Build();
                        Bytes file = picture.file;
                        file.insert(file.end(), bare.end() - 26, bare.end());
                        // Writes the offset low byte first over four bytes of the footer. The
                        // negative field offset is converted to unsigned and wraps, and the sum
                        // comes out at the intended index.
                        for (int i = 0; i < 4; ++i)
                            file[file.size() + area.footerField + i] = uint8_t(inside >> 8 * i);

                        ReadOutcome outcome = ReadThroughHost(file);
                        EXPECT_EQ(outcome.code, 0);
                        // Looks at the image only when the read succeeded, so a refused file is
                        // reported once, by the check above, and not a second time as a wrong
                        // image.
                        EXPECT_TRUE(outcome.code != 0 || outcome.image == picture.expected);
                        const size_t stride = size_t(size.width) * HostBytes(kind);
                        // The rows buffer holds whole rows: as many as fit in the chunk target or,
                        // for a small image, all of them, but at least one even if a row exceeds
                        // the target. A 7x5 image of 24 bits has a stride of 21 and 105 bytes in
                        // all, so 5 rows when the target is no smaller.
                        const size_t chunkRows = std::max<size_t>(
                            1, std::min<size_t>(stride * size.height, tga::kChunkTarget) / stride);
                        std::vector<int64_t> buffers = {
                            int64_t(chunkRows * stride),
                            int64_t(std::min<size_t>(pixelBytes, tga::kReadBufferSize))};
                        // Run-length reads ask for a third buffer. A packet holds up to 128
                        // pixels, at least one of which goes to the row that opened it, so up to
                        // 127 are carried over, and one row is added to that. For 7 pixels of 3
                        // bytes this is 381 + 21 = 402.
                        if (rle)
                            buffers.push_back(127 * kind.fileBytes + size.width * kind.fileBytes);
                        // The order counts as well as the sizes: rows first, then read, then
                        // carry. A reader that takes its buffers in another order fails here even
                        // with the right sizes.
                        EXPECT_EQ(outcome.allocations, buffers)
                            << "rows, read and carry buffers; the read buffer no larger than the "
                               "pixel data";
                        if (size.height == tall) {
                            EXPECT_GT(pixelBytes, tga::kReadBufferSize) << "more than one fill";
                        }
                        EXPECT_EQ(outcome.liveBuffers, 0u);
                        EXPECT_EQ(outcome.liveHandles, 0u);
                    }
                }
            }
        }
    }
}

// A footer that names an extension area at `extension` (0: none) and no directory.
Bytes BareFooter(uint32_t extension) {
    // The offset goes in low byte first, followed by four zero bytes for a directory that is not
    // there.
    Bytes footer = {uint8_t(extension),
                    uint8_t(extension >> 8),
                    uint8_t(extension >> 16),
                    uint8_t(extension >> 24),
                    0,
                    0,
                    0,
                    0};
    // Sixteen characters of signature, then a full stop and a zero byte, bring the 8 bytes of
    // offsets to 26. The size check in the test that uses this footer depends on that total.
    for (char c : std::string(tgahost::kTgaFooterSignature))
        footer.push_back(uint8_t(c));
    footer.insert(footer.end(), {'.', 0});
    return footer;
}

// An extension area as the format lays it out: 495 bytes, whose first field is that size.
Bytes ExtensionArea() {
    // Apart from the size field the area stays zero. 495 is 0x01EF, so the field holds 0xEF and
    // then 0x01.
    Bytes area(tgahost::kTgaExtensionAreaSize, 0);
    area[0] = uint8_t(tgahost::kTgaExtensionAreaSize);
    area[1] = uint8_t(tgahost::kTgaExtensionAreaSize >> 8);
    return area;
}

// Two files that were once read as whole, byte for byte: a 16-bit file with 25 of its
// 32 pixel bytes and a footer without areas, which came out whole with 4 of its 16 pixels
// black; an RLE file whose eighth packet lacks two bytes of its value, followed by an extension
// area and a footer, which came out whole with 8 of 64 pixels made of the extension area.
TEST(ReadLoop, CutShortFilesOnceReadAsWholeAreRefused) {
    // A header for type 2, 4x4 pixels, 16 bits, top-left: 4 * 4 * 2 = 32 pixel bytes are due. The
    // 25 that follow leave 7 missing, fewer than the footer has, so a reader that ran on into the
    // footer would find enough bytes to finish.
    Bytes sixteen = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 0x10, 0x20};
    for (int i = 0; i < 25; ++i)
        sixteen.push_back(uint8_t(0x40 + i));
    const Bytes footer = BareFooter(0);
    sixteen.insert(sixteen.end(), footer.begin(), footer.end());
    // Header 18, pixels 25, footer 26. Pins the layout, so that a change to the footer helper
    // cannot quietly turn this into another case.
    ASSERT_EQ(sixteen.size(), 69u);

    // Type 10, 8x8 pixels, 24 bits, top-left. Header 0x87 is a run of 8 pixels, so each packet
    // fills exactly one row, and seven packets take 28 bytes.
    Bytes rle = {0, 0, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 8, 0, 0x18, 0x20};
    for (int packet = 0; packet < 7; ++packet)
        rle.insert(rle.end(), {0x87, 0xFF, 0xFF, 0xFF});
    // The eighth packet has its header and one of the three value bytes. The two it lacks could be
    // had from the extension area that follows directly, so the reader must stop at the area's
    // start.
    rle.insert(rle.end(), {0x87, 0xFF});
    // Taken before the area is appended, so it is the area's own offset: 18 + 30 = 48.
    const uint32_t extension = uint32_t(rle.size());
    const Bytes area = ExtensionArea();
    rle.insert(rle.end(), area.begin(), area.end());
    const Bytes named = BareFooter(extension);
    rle.insert(rle.end(), named.begin(), named.end());

    // std::pair deduces const char* for both texts, which gives the two elements one type although
    // the literals differ in length; the loop over a braced list needs that.
    for (const auto& [why, file] : {std::pair{"16-bit, 25 of 32 pixel bytes", sixteen},
                                    std::pair{"RLE, the last value 2 bytes short", rle}}) {
        SCOPED_TRACE(why);
        ReadOutcome outcome = ReadThroughHost(file);
        EXPECT_EQ(outcome.code, kErrReadData);
        EXPECT_EQ(outcome.liveBuffers, 0u);
        EXPECT_EQ(outcome.liveHandles, 0u);
    }
    // The RLE file's pixel data end where its extension area begins: 30 bytes.
    ReadOutcome outcome = ReadThroughHost(rle);
    EXPECT_EQ(U32At(outcome.info.optionsRecord, tgatest::info_record::kImageDataBytes), 30u);
    // Rows 8 * 3 * 8 = 192, read buffer 30, carry 381 + 24 = 405. The middle figure shows that the
    // limit found for the pixel data also sizes the read buffer.
    EXPECT_EQ(outcome.allocations, (std::vector<int64_t>{8 * 3 * 8, 30, 3 * 127 + 8 * 3}))
        << "rows, read and carry buffers";
}

// What ends the pixel data, on every row path: the footer's 26 bytes are never pixels, and an
// area the footer names ends them where it truly is one; an offset into intact pixel data with
// nothing there does not cut them.
TEST(ReadLoop, PixelDataEndAtTheFooterOrAnAreaThatIsThere) {
    namespace row_path = tgahost::row_path;
    const struct {
        const char* name;
        uint8_t descriptor;
    } orders[] = {{"top-left", kTopLeft}, {"bottom-left", kBottomLeft}, {"top-right", kTopRight}};
    const int width = 6, height = 4;
    // Counts the cases run on each row path. The paths follow from the kit's table, so the count
    // is what shows at the end that none was left out.
    std::map<row_path::Path, int> casesOn;
    for (const row_path::KindPath& kind : row_path::kKindPaths) {
        const bool mapped = kind.kind == tgahost::kTgaKindColorMapped;
        const int pixelBytes = kind.fileBytes;
        // The bytes cycle through 5 to 9, so neighbouring pixels differ at each pixel size in use
        // and the encoder finds nothing to pack. The run-length data thus stay about as long as
        // the raw data.
        const Bytes values = [&] {
            Bytes v(size_t(width) * height * pixelBytes);
            for (size_t i = 0; i < v.size(); ++i)
                v[i] = uint8_t(5 + i % 5);  // no area nor an area's size there; no runs
            return v;
        }();
        for (const auto& order : orders) {
            for (bool rle : {false, true}) {
                const row_path::Path path = row_path::PathOf(
                    kind.kind, kind.depth, rle, (order.descriptor & tgahost::kTgaRightToLeft) != 0);
                const Bytes data = rle ? EncodeRle(values, pixelBytes) : values;
                // Leaves room for both edits below: three bytes can be cut off with data
                // remaining, and the halfway offset lies strictly inside.
                ASSERT_GT(data.size(), 8u);
                // Returns a fresh builder by value on each call, so the footers and patches of one
                // case do not reach the next.
                auto image = [&] {
                    TgaBuilder builder;
                    builder.Type(uint8_t(kind.kind + (rle ? 8 : 0)))
                        .Depth(kind.depth)
                        .Size(width, height)
                        .Descriptor(order.descriptor);
                    if (mapped) builder.Map(0, 6, 24, Bytes(3 * 6, 9));
                    return builder;
                };
                const uint32_t start = 18 + (mapped ? 3 * 6 : 0);
                // For a raw colour-mapped image the data start at 18 + 18 = 36 and take 24 bytes,
                // so the offset is 48.
                const uint32_t inside = start + uint32_t(data.size()) / 2;
                // Three bytes are three pixels at 8 bits, one and a half at 16, one at 24 and part
                // of one at 32, so the data end both between pixels and within them.
                const Bytes cut(data.begin(), data.end() - 3);
                Bytes sized(40, 0);
                sized[0] = 40;  // the size field: the area's bytes up to the footer
                // The same data without a footer: what an intact read must deliver.
                const ReadOutcome plain = ReadThroughHost(image().Pixels(data).Build());
                ASSERT_EQ(plain.code, 0);
                // Three files with complete data must read as 0. Four have the same data cut by 3
                // bytes and then a footer, with or without an area in front of it; there the bytes
                // after the cut must not stand in for the missing ones.
                const struct {
                    std::string why;
                    Bytes file;
                    int16_t code;
                } cases[] = {
                    {"intact, an extension offset inside the data",
                     image().Pixels(data).Footer().PatchU32(-26, inside).Build(), 0},
                    {"intact, a directory offset inside the data",
                     image().Pixels(data).Footer().PatchU32(-22, inside).Build(), 0},
                    {"intact, then an extension area",
                     image().Pixels(data).Extension(ExtensionArea()).Build(), 0},
                    {"cut short, then a footer", image().Pixels(cut).Footer().Build(),
                     kErrReadData},
                    {"cut short, then an extension area and a footer",
                     image().Pixels(cut).Extension(ExtensionArea()).Build(), kErrReadData},
                    {"cut short, then an extension area whose size field gives its bytes",
                     image().Pixels(cut).Extension(sized).Build(), kErrReadData},
                    {"cut short, then a developer directory and a footer",
                     image().Pixels(cut).Tag(7, Bytes(40, 0)).Build(), kErrReadData},
                };
                for (const auto& c : cases) {
                    SCOPED_TRACE(std::to_string(kind.depth) + "-bit kind " +
                                 std::to_string(kind.kind) + ", " + order.name +
                                 (rle ? ", RLE" : ", raw") + ", path " + std::to_string(int(path)) +
                                 ": " + c.why);
                    ReadOutcome outcome = ReadThroughHost(c.file);
                    EXPECT_EQ(outcome.code, c.code);
                    if (c.code == 0) {
                        // Measured against the read of the file without a footer, so the test need
                        // not work out the delivered pixels for each kind again.
                        EXPECT_EQ(outcome.image, plain.image);
                    }
                    EXPECT_EQ(outcome.liveBuffers, 0u);
                    EXPECT_EQ(outcome.liveHandles, 0u);
                    ++casesOn[path];
                }
            }
        }
    }
    // Indexing the map creates a zero for a path that no case reached, so a table of kinds that no
    // longer covers a path fails here instead of passing unnoticed.
    for (row_path::Path path :
         {row_path::Path::kDirect, row_path::Path::kConverted, row_path::Path::kRle}) {
        EXPECT_GT(casesOn[path], 0) << "cases on path " << int(path);
    }
}

TEST(ReadLoop, PixelVectors) {
    struct Case {
        const char* why;
        TgaBuilder file;
        Bytes host;
    };
    // Small files with pixels worked out by hand, independent of MakePicture. Cases that set no
    // type or size rely on the builder's defaults giving one true-colour pixel. In the 16-bit case
    // of 16s the word is 0x4210, which is 16 in each channel, and Widen's formula gives 132.
    const Case cases[] = {
        {"indexes arrive complemented",
         TgaBuilder().Type(1).Depth(8).Size(3, 1).Map(0, 1, 24, {0, 0, 0}).Pixels({0, 255, 7}),
         {255, 0, 248}},
        {"16-bit white", TgaBuilder().Depth(16).Pixels({0xFF, 0x7F}), {255, 255, 255}},
        {"16-bit blue", TgaBuilder().Depth(16).Pixels({0x1F, 0x00}), {0, 0, 255}},
        {"16-bit green", TgaBuilder().Depth(16).Pixels({0xE0, 0x03}), {0, 255, 0}},
        {"16-bit red", TgaBuilder().Depth(16).Pixels({0x00, 0x7C}), {255, 0, 0}},
        {"16-bit: bit 15 changes nothing",
         TgaBuilder().Depth(16).Pixels({0x00, 0xFC}),
         {255, 0, 0}},
        {"16-bit: 16 widens to 132", TgaBuilder().Depth(16).Pixels({0x10, 0x42}), {132, 132, 132}},
        {"24-bit right to left",
         TgaBuilder().Descriptor(kTopRight).Size(2, 1).Pixels({1, 2, 3, 4, 5, 6}),
         {6, 5, 4, 3, 2, 1}},
        {"16-bit right to left: the first file pixel is the last host pixel",
         TgaBuilder().Depth(16).Descriptor(kTopRight).Size(2, 1).Pixels({0x1F, 0x00, 0x00, 0x7C}),
         {255, 0, 0, 0, 0, 255}},
        {"RLE packet headers 0x80 and 0x00 hold one pixel",
         TgaBuilder().Type(11).Depth(8).Size(2, 1).Pixels({0x80, 9, 0x00, 8}),
         {9, 8}},
        {"RLE 0xFF holds 128 pixels", TgaBuilder().Type(11).Depth(8).Size(128, 1).Pixels({0xFF, 4}),
         Bytes(128, 4)},
        {"RLE 0x7F holds 128 pixels", TgaBuilder().Type(11).Depth(8).Size(128, 1).Pixels([] {
             Bytes packet(129, 3);
             // Bit 7 clear means a raw packet and the low bits hold the count less one, so 0x7F
             // announces 128 pixels. The 129 bytes are this header and 128 values of 3.
             packet[0] = 0x7F;
             return packet;
         }()),
         Bytes(128, 3)},
        {"RLE 32-bit run keeps alpha",
         TgaBuilder().Type(10).Depth(32).Size(3, 1).Pixels({0x82, 1, 2, 3, 4}),
         {3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ReadOutcome outcome = ReadThroughHost(c.file.Build());
        ASSERT_EQ(outcome.code, 0);
        EXPECT_EQ(outcome.image, c.host);
    }
}

// 24-bit pixels numbered in file order: pixel n is (n, n + 1, n + 2) as blue, green, red.
Bytes Numbered(int first, int count) {
    Bytes bytes;
    // Each byte wraps at 256, but the numbers used in these tests stay below 200, so no two of
    // them give the same pixel.
    for (int n = first; n < first + count; ++n) {
        bytes.insert(bytes.end(), {uint8_t(n), uint8_t(n + 1), uint8_t(n + 2)});
    }
    return bytes;
}

Bytes NumberedHost(const std::vector<int>& numbers) {
    // The host's side of Numbered: the same pixels with red first, so number 7, stored as 7, 8, 9,
    // is expected as 9, 8, 7. Takes a list because runs repeat a number.
    Bytes bytes;
    for (int n : numbers)
        bytes.insert(bytes.end(), {uint8_t(n + 2), uint8_t(n + 1), uint8_t(n)});
    return bytes;
}

// Four layouts in which a packet outlasts the row it began in. No descriptor is set, and the
// expected pixels are listed in file order, so these cases need the builder's default to be top
// row first, left to right.
TEST(ReadLoop, RunsCarryOverRows) {
    {
        SCOPED_TRACE("10 wide: one run of 128 fills rows 0 to 11 and starts row 12");
        // 128 pixels are 12 rows of 10 and 8 more. Header 0x01 then opens a raw packet of two
        // pixels for the last two places of row 12, which shows that reading resumes at the right
        // column after a long carry.
        Bytes packets = {0xFF, 7, 8, 9, 0x01};
        Bytes tail = Numbered(50, 2);
        packets.insert(packets.end(), tail.begin(), tail.end());
        ReadOutcome outcome =
            ReadThroughHost(TgaBuilder().Type(10).Size(10, 13).Pixels(packets).Build());
        ASSERT_EQ(outcome.code, 0);
        std::vector<int> expected(130, 7);
        expected[128] = 50;
        expected[129] = 51;
        EXPECT_EQ(outcome.image, NumberedHost(expected));
    }
    {
        SCOPED_TRACE("200 wide: a run that starts at pixel 199 carries 127 pixels into row 1");
        Bytes packets = {0x7F};
        Bytes raw = Numbered(0, 128);
        packets.insert(packets.end(), raw.begin(), raw.end());
        // Header 70 announces 71 raw pixels, which with the 128 before them make 199 and leave one
        // place in row 0.
        packets.push_back(70);
        raw = Numbered(128, 71);
        packets.insert(packets.end(), raw.begin(), raw.end());
        // The run puts one pixel in row 0 and 127 in row 1. The 72 behind its value is the next
        // header: 73 raw pixels complete row 1, since 127 + 73 = 200.
        packets.insert(packets.end(), {0xFF, 1, 2, 3, 72});
        raw = Numbered(100, 73);
        packets.insert(packets.end(), raw.begin(), raw.end());
        ReadOutcome outcome =
            ReadThroughHost(TgaBuilder().Type(10).Size(200, 2).Pixels(packets).Build());
        ASSERT_EQ(outcome.code, 0);
        std::vector<int> expected;
        for (int n = 0; n < 199; ++n)
            expected.push_back(n);
        for (int n = 0; n < 128; ++n)
            expected.push_back(1);
        for (int n = 100; n < 173; ++n)
            expected.push_back(n);
        EXPECT_EQ(outcome.image, NumberedHost(expected));
    }
    {
        SCOPED_TRACE("runs of 700 across the rows and chunks of a wide grey image");
        const int width = 30000;
        const int rowsPerChunk = std::max(1, int(tga::kChunkTarget) / width);
        // Two full chunks and a last one of a single row, so the short final chunk is covered as
        // well.
        const int height = 2 * rowsPerChunk + 1;
        Bytes pixels(size_t(width) * height);
        // Row length is no multiple of 700: the run that starts at pixel 29400 has 600 pixels in
        // row 0 and 100 in row 1. Each run needs several packets, as one holds at most 128. Values
        // wrap at 256, yet neighbouring runs still differ.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint8_t(i / 700);
        Bytes file = TgaBuilder()
                         .Type(11)
                         .Depth(8)
                         .Size(width, int16_t(height))
                         .Pixels(EncodeRle(pixels, 1))
                         .Build();
        ReadOutcome outcome = ReadThroughHost(file);
        ASSERT_EQ(outcome.code, 0);
        EXPECT_EQ(
            outcome.chunks,
            (std::vector<std::pair<int, int>>{
                {0, rowsPerChunk}, {rowsPerChunk, 2 * rowsPerChunk}, {2 * rowsPerChunk, height}}));
        EXPECT_TRUE(outcome.image == pixels);
    }
    {
        SCOPED_TRACE("a run carried across the chunks of a narrow grey image");
        // Just over one chunk of rows, and runs of a length that the chunk's first pixel count
        // is no multiple of, so that a run spans the two chunks.
        int width = 3;
        // Widens the image until its height is at most 30000, since the height must fit the 16-bit
        // size field. A target of 65536 would leave the width at 3, with 21847 rows.
        while (int(tga::kChunkTarget) / width + 2 > 30000)
            ++width;
        // The first chunk takes the target divided by the width, rounded down; the two rows on top
        // of that force a second chunk.
        const int height = int(tga::kChunkTarget) / width + 2;
        const int pixelCount = width * height;
        const int boundary = int(tga::kChunkTarget) / width * width;  // pixels of chunk 1
        // 127 is used only where 128 divides the boundary, as a run would then end exactly there.
        // With a boundary of 65535 pixels, runs of 128 leave a remainder of 127, so the run in
        // progress continues into the next chunk.
        const int run = boundary % 128 != 0 ? 128 : 127;
        Bytes packets;
        // The last run may reach past the end of the image, and the read must still succeed. With
        // 65541 pixels and runs of 128 there are 513 packets, good for 65664 pixels. The value is
        // the packet's number, wrapped at 256.
        for (int i = 0; i * run < pixelCount; ++i)
            packets.insert(packets.end(), {uint8_t(0x80 | (run - 1)), uint8_t(i)});
        Bytes file = TgaBuilder()
                         .Type(11)
                         .Depth(8)
                         .Size(int16_t(width), int16_t(height))
                         .Pixels(packets)
                         .Build();
        ReadOutcome outcome = ReadThroughHost(file);
        ASSERT_EQ(outcome.code, 0);
        ASSERT_GT(outcome.chunks.size(), 1u);
        // The end row of the first chunk times the width is its pixel count, which confirms that
        // the boundary worked out above is where the reader really changed chunks.
        EXPECT_EQ(outcome.chunks[0].second * width, boundary);
        for (int k = 0; k < pixelCount; ++k)
            ASSERT_EQ(outcome.image[size_t(k)], uint8_t(k / run)) << k;
    }
}

// Checks which rows each chunk holds, when progress is reported and where an abort takes effect.
// With 2 rows to a chunk the height is 5; top-down chunks are 0 to 2, 2 to 4 and 4 to 5, bottom-up
// ones 3 to 5, 1 to 3 and 0 to 1.
TEST(ReadLoop, ChunkOrderProgressAndAbort) {
    // Rows of 30000 bytes, as many a chunk as the target holds, and three chunks: two full ones
    // and one row.
    const int width = 10000;
    const int n = std::max(1, int(tga::kChunkTarget) / (width * 3));
    const int height = 2 * n + 1;
    auto file = [&](uint8_t descriptor) {
        Bytes pixels(size_t(width) * height * 3);
        // Each byte is the number of its row in the file, wrapped at 256, so one byte of a
        // delivered row tells which stored row it came from.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint8_t(i / (width * 3));
        return TgaBuilder()
            .Size(width, int16_t(height))
            .Descriptor(descriptor)
            .Pixels(pixels)
            .Build();
    };
    using Chunks = std::vector<std::pair<int, int>>;
    using Progress = std::vector<std::pair<int32_t, int32_t>>;
    // Right-to-left images are handled a row at a time and report after each row; the direct path
    // reports once per chunk. Both count finished rows and end at the full height, also when rows
    // arrive bottom up.
    Progress perRow;
    for (int row = 1; row <= height; ++row)
        perRow.emplace_back(row, height);
    const Progress perChunk = {{n, height}, {2 * n, height}, {height, height}};
    const Chunks topDown = {{0, n}, {n, 2 * n}, {2 * n, height}};
    // Chunks arrive from the bottom of the image, but each pair still names its upper row first
    // and the row past its last second.
    const Chunks bottomUp = {{height - n, height}, {1, height - n}, {0, 1}};
    struct Case {
        const char* why;
        uint8_t descriptor;
        // Number of the abort test that says stop, counted from 1. The harness raises its counter
        // before comparing, so 0 matches no call and the read runs through.
        int abortAt;
        int16_t code;
        Chunks chunks;
        Progress progress;
    };
    // The abort cases fix the order within a step. Row by row, the test comes before the row, so
    // stopping at the second test leaves progress for one row. On the direct path progress is
    // reported before the test, so stopping at the first test shows n rows done although that
    // chunk is not delivered.
    const Case cases[] = {
        {"top to bottom, direct", kTopLeft, 0, 0, topDown, perChunk},
        {"bottom to top, direct", kBottomLeft, 0, 0, bottomUp, perChunk},
        {"right to left goes row by row", kTopRight, 0, 0, topDown, perRow},
        {"bottom to top, right to left", kBottomRight, 0, 0, bottomUp, perRow},
        {"abort before the first row", kTopRight, 1, kErrUserCanceled, {}, {}},
        {"abort before the second row, inside the first chunk unless it holds one row",
         kTopRight,
         2,
         kErrUserCanceled,
         n > 1 ? Chunks{} : Chunks{{0, 1}},
         {{1, height}}},
        {"abort after the first direct chunk", kTopLeft, 1, kErrUserCanceled, {}, {{n, height}}},
        {"abort after the second direct chunk",
         kTopLeft,
         2,
         kErrUserCanceled,
         {{0, n}},
         {{n, height}, {2 * n, height}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ReadOutcome outcome = ReadThroughHost(file(c.descriptor), {.abortAtCall = c.abortAt});
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_EQ(outcome.chunks, c.chunks);
        EXPECT_EQ(outcome.progress, c.progress);
        EXPECT_EQ(outcome.liveBuffers, 0u);
        if (c.code == 0) {
            for (int row = 0; row < height; ++row) {
                // Translates a host row to the file row that must fill it: in a bottom-up image of
                // 5 rows, host row 0 holds file row 4.
                int stored = (c.descriptor & 0x20) ? row : height - 1 - row;
                EXPECT_EQ(outcome.image[size_t(row) * width * 3], uint8_t(stored)) << "row " << row;
            }
        }
    }
}

// A host may leave its abort test and progress display out: the read goes on without them.
TEST(ReadLoop, WithoutAbortTestOrProgress) {
    for (uint8_t type : {2, 10}) {
        for (uint8_t descriptor : {kTopLeft, kTopRight}) {
            SCOPED_TRACE("type " + std::to_string(type) + " descriptor " +
                         std::to_string(descriptor));
            // Header 0x81 is a run of two pixels, the same two that the raw bytes spell out. As
            // both are equal, one expected image serves either direction.
            Bytes pixels = type == 10 ? Bytes{0x81, 1, 2, 3} : Bytes{1, 2, 3, 1, 2, 3};
            Bytes file =
                TgaBuilder().Type(type).Size(2, 1).Descriptor(descriptor).Pixels(pixels).Build();
            ReadOutcome outcome = ReadThroughHost(file, {.nullProcedures = true});
            EXPECT_EQ(outcome.code, 0);
            EXPECT_EQ(outcome.image, (Bytes{3, 2, 1, 3, 2, 1}));
        }
    }
}

TEST(ReadLoop, PixelDataCutShort) {
    struct Case {
        const char* why;
        Bytes file;
        int16_t code;
    };
    // The code depends on the path. Raw grey data are read straight into the rows, and the short
    // file read gives the end-of-file code; paths that go through the read buffer give the
    // read-data code. The first two cases both have 10 of 16 bytes and differ only in that.
    const Case cases[] = {
        {"grey on the direct path: the file read comes up short",
         TgaBuilder().Type(3).Depth(8).Size(4, 4).Pixels(Bytes(10)).Build(), kErrEof},
        {"colour-mapped through the read buffer: the budget runs out",
         TgaBuilder()
             .Type(1)
             .Depth(8)
             .Size(4, 4)
             .Map(0, 1, 24, {1, 2, 3})
             .Pixels(Bytes(10))
             .Build(),
         kErrReadData},
        {"16-bit ending inside a pixel",
         TgaBuilder().Depth(16).Size(2, 1).Pixels({1, 2, 3}).Build(), kErrReadData},
        {"RLE ending inside a raw packet",
         TgaBuilder().Type(10).Size(4, 1).Pixels({0x03, 1, 2, 3, 4, 5}).Build(), kErrReadData},
        {"RLE ending inside a run value",
         TgaBuilder().Type(10).Size(4, 1).Pixels({0x83, 1, 2}).Build(), kErrReadData},
        {"RLE ending before a packet header",
         TgaBuilder().Type(10).Size(4, 1).Pixels({0x82, 1, 2, 3}).Build(), kErrReadData},
        {"RLE with no pixel data", TgaBuilder().Type(10).Size(4, 1).Build(), kErrReadData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ReadOutcome outcome = ReadThroughHost(c.file);
        EXPECT_EQ(outcome.code, c.code);
        // Buffers taken before the data ran out must be given back on the failing way out too.
        EXPECT_EQ(outcome.liveBuffers, 0u);
        EXPECT_EQ(outcome.liveHandles, 0u);
    }
}

TEST(ReadFinish, TwiceReleasesNothingMore) {
    tgatest::TempFile temp(TgaBuilder().Type(10).Pixels({0x00, 1, 2, 3}).Tag(20, {5}).Build());
    tgahost::Host host(tgatest::LoadedPlugin().entry());
    // The test calls the plug-in directly instead of through ReadThroughHost, so it must put the
    // file handle in the parameter block itself before read start.
    host.block().Set(tgahost::field::fileHandle, uint64_t(temp.handle()));
    tgahost::Instance instance;
    // The numbers are the host's calls in order: 2 is read start, 3 read continue, 4 read finish.
    // One pixel is delivered by the first 3, and the second 3 signals the end by clearing the
    // pixel pointer.
    ASSERT_EQ(host.Run(instance, {1, 2, 3, 3}), 0);
    EXPECT_EQ(host.block().Get(tgahost::field::pixels), 0u) << "the second call found no rows";
    EXPECT_EQ(host.liveBuffers(), 3u) << "rows, read and carry buffers";
    ASSERT_EQ(host.Call(instance, 4), 0);
    // Counts taken after the first finish are the reference for the second. The handle count need
    // not be zero at this point, so it is compared with itself.
    int freed = host.freeCalls;
    size_t handles = host.liveHandles();
    EXPECT_EQ(host.liveBuffers(), 0u);
    ASSERT_EQ(host.Call(instance, 4), 0);
    EXPECT_EQ(host.freeCalls, freed);
    EXPECT_EQ(host.liveHandles(), handles);
    EXPECT_TRUE(host.violations().empty());
}

// A host that asks for rows although read start failed finds none, rather than rows written
// through buffers that were never obtained.
TEST(ReadContinue, AfterAFailedReadStartDeliversNothing) {
    tgatest::TempFile temp(TgaBuilder().Type(3).Depth(16).Size(4, 4).Build());
    tgahost::Host host(tgatest::LoadedPlugin().entry());
    host.block().Set(tgahost::field::fileHandle, uint64_t(temp.handle()));
    tgahost::Instance instance;
    // Read start reports the failure, and the host then carries on as if nothing had happened,
    // which is what the calls below imitate.
    EXPECT_EQ(host.Run(instance, {1, 2}), tgatest::kErrBadParameters) << "after the size was set";
    // Read continue returns 0 here, not an error. The null pixel pointer is what tells the host
    // that there are no rows.
    EXPECT_EQ(host.Call(instance, 3), 0);
    EXPECT_EQ(host.block().Get(tgahost::field::pixels), 0u);
    EXPECT_EQ(host.Call(instance, 4), 0);
    EXPECT_EQ(host.liveBuffers(), 0u);
    EXPECT_TRUE(host.violations().empty());
}

// A host that sends read start a second time without read finish: the second start gives back
// what the first read holds, as read finish would, and reports its own result. A second file
// refused after its geometry was taken (30000 columns, colour-map entries of 0 bits) leaves
// nothing for read continue, which once filled the first file's read buffer from it and copied
// a 30000-byte row to the last of the 256 rows of the first file's rows buffer of 64 KiB.
TEST(ReadStart, ASecondStartGivesBackWhatTheFirstHolds) {
    // 256 x 300 grey, bottom up: a rows buffer of 65536 bytes whose first row written is its
    // last, a read buffer, a profile.
    Bytes first(256 * 300);
    // The 8-bit counter wraps after 255, so each row of 256 pixels runs from 0 to 255.
    std::iota(first.begin(), first.end(), uint8_t(0));
    tgatest::TempFile firstFile(TgaBuilder()
                                    .Type(3)
                                    .Depth(8)
                                    .Size(256, 300)
                                    .Descriptor(kBottomLeft)
                                    .Pixels(first)
                                    .Tag(20, {1, 2, 3})
                                    .Build());
    // One colour-map entry of 0 bits makes read start refuse the file. The 90000 pixel bytes are
    // three full rows of 30000, so there are data a wrongly continued read could take.
    tgatest::TempFile refused(TgaBuilder()
                                  .Type(1)
                                  .Depth(8)
                                  .Size(30000, 300)
                                  .MapType(1)
                                  .MapFields(0, 1, 0)
                                  .Pixels(Bytes(90000, 0x41))
                                  .Build());
    // Carries no tag, so this file brings no profile of its own; the handle count after the second
    // start relies on that.
    tgatest::TempFile taken(TgaBuilder().Size(2, 1).Pixels({1, 2, 3, 4, 5, 6}).Build());
    struct Case {
        const char* why;
        // A reference, so the temporary files declared above must outlive the cases.
        const tgatest::TempFile& second;
        int16_t code;
        Bytes rows;  // delivered after the second start
    };
    const Case cases[] = {
        {"the second file refused after its geometry", refused, tgatest::kErrCannotRead, {}},
        {"the second file read", taken, 0, {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A new host and instance for each case, since the test leaves the first read unfinished
        // on purpose and compares counts held by the host.
        tgahost::Host host(tgatest::LoadedPlugin().entry());
        tgahost::Instance instance;
        host.block().Set(tgahost::field::fileHandle, uint64_t(firstFile.handle()));
        ASSERT_EQ(host.Run(instance, {1, 2}), 0);
        ASSERT_EQ(host.liveBuffers(), 2u) << "rows and read buffers";
        const size_t handlesOfTheFirst = host.liveHandles();
        ASSERT_NE(host.block().GetPointer<void>(tgahost::field::profileHandle), nullptr);

        // Only the file handle changes. No read finish is sent in between, so giving back the
        // first file's buffers and profile falls to the second start.
        host.block().Set(tgahost::field::fileHandle, uint64_t(c.second.handle()));
        EXPECT_EQ(host.Call(instance, 2), c.code);
        // Neither second file has a profile, so whether it is refused or read the count drops by
        // exactly one.
        EXPECT_EQ(host.liveHandles(), handlesOfTheFirst - 1) << "the first file's profile";
        if (c.code != 0) {
            EXPECT_EQ(host.liveBuffers(), 0u) << "nothing left for read continue";
            EXPECT_EQ(host.block().GetPointer<void>(tgahost::field::pixels), nullptr);
            EXPECT_EQ(host.block().GetPointer<void>(tgahost::field::profileHandle), nullptr)
                << "the first file's profile, given back";
        } else {
            EXPECT_EQ(host.liveBuffers(), 2u) << "the second file's own";
        }
        // Read continue gives 0 in both cases; whether the pixel pointer is null tells them apart.
        EXPECT_EQ(host.Call(instance, 3), 0);
        const auto* pixels = host.block().GetPointer<const uint8_t>(tgahost::field::pixels);
        if (c.rows.empty()) {
            EXPECT_EQ(pixels, nullptr);
        } else {
            ASSERT_NE(pixels, nullptr);
            // These are the bytes as they lie in the rows buffer, still blue first as in the file,
            // unlike the images collected by the sink, where red comes first.
            EXPECT_EQ(Bytes(pixels, pixels + c.rows.size()), c.rows);
        }
        // Finishing must also succeed after the refused start, when no buffers remain to release.
        // It comes before the last check, which expects the host to hold nothing more.
        EXPECT_EQ(host.Call(instance, 4), 0);
        tgatest::ExpectNothingLeft(host, instance);
    }
}

}  // namespace
