// Read start through the loaded plug-in: which files are taken, and what the host is told.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <numeric>

#include "plugin/format/tga/read/TgaLayout.h"
#include "tests/read/ReadHarness.h"

namespace {

using tgatest::Bytes;
using tgatest::kErrBadParameters;
using tgatest::kErrCannotRead;
using tgatest::kErrEof;
using tgatest::kErrMemFull;
using tgatest::kErrReadData;
using tgatest::ReadOutcome;
using tgatest::ReadSetup;
using tgatest::ReadThroughHost;
using tgatest::TgaBuilder;
using tgatest::U32At;
namespace field = tgahost::field;
namespace rec = tgatest::info_record;

// Stands in the options record for an offset the file has no area for. Zero would not do, since it
// is a possible file position. The area sizes use 0 for absence instead, as RecordsTheFileLayout
// checks.
constexpr uint32_t kNone = 0xFFFFFFFF;

// Builds an uncompressed 8-bit grey file whose pixels count up from 1, so a shifted or repeated
// byte shows in a comparison. The counter is a byte and would wrap to 0 after 255; the largest
// image asked for here has 100 pixels. Both sizes must be zero or more, because a negative one
// would become huge as size_t. Grey(7, 1) gives 18 + 7 = 25 bytes.
Bytes Grey(int16_t width, int16_t height) {
    Bytes pixels(size_t(width) * size_t(height));
    std::iota(pixels.begin(), pixels.end(), uint8_t(1));
    return TgaBuilder().Type(3).Depth(8).Size(width, height).Pixels(pixels).Build();
}

// Checks that no memory of the host is still held when a read is over. Callers use it after
// refused files as well as good ones, so the error paths must release what they took. A mismatch
// fails the test but lets the remaining cases run, and the caller's SCOPED_TRACE names the case.
void ExpectNothingHeld(const ReadOutcome& outcome) {
    EXPECT_EQ(outcome.liveHandles, 0u);
    EXPECT_EQ(outcome.liveBuffers, 0u);
}

TEST(ReadStart, WhichFilesAreTaken) {
    Bytes truncatedHeader = Grey(1, 1);
    // Grey(1, 1) is 19 bytes, 18 of header and one pixel. Cutting it to 17 leaves the header
    // itself one byte short.
    truncatedHeader.resize(17);
    struct Case {
        const char* why;
        Bytes file;
        // Zero means the file is taken; otherwise this is the exact error the host must get. The
        // table keeps the codes apart: a missing colour map is kErrBadParameters, for instance,
        // while a map of no entries is kErrCannotRead.
        int16_t code;
        // The default lets most rows leave the setup out and run with the harness's own; the
        // refusal cases at the end of the table set acceptedModes.
        ReadSetup setup = {};
    };
    // Negative patch positions count back from the end of the file: the footer closes with the
    // signature, '.' and one more byte, so -2 is the '.' and -1 the closing byte. In
    // acceptedModes, bit n admits colour mode n, with the modes numbered as in
    // DescribesEachKindToTheHost: 0b1100 lacks bit 1 and so refuses grey, 0b1010 lacks bit 2 for
    // indexed, 0b0110 lacks bit 3 for RGB.
    const Case cases[] = {
        {"a 17-byte file", truncatedHeader, kErrCannotRead},
        {"a header and no pixels: the direct path reads short", TgaBuilder().Build(), kErrEof},
        {"a 1 x 1 grey image is 19 bytes, read as a file without footer", Grey(1, 1), 0},
        {"25 bytes", Grey(7, 1), 0},
        {"a footer's signature followed by another byte than '.' makes no footer",
         TgaBuilder().Pixels({1, 2, 3}).Footer().Patch(-2, {'!'}).Build(), 0},
        {"a footer's closing byte is not tested",
         TgaBuilder().Pixels({1, 2, 3}).Footer().Patch(-1, {'x'}).Build(), 0},
        {"a signature elsewhere than the last 26 bytes is no footer",
         TgaBuilder().Pixels({1, 2, 3}).Footer().Trailing({0}).Build(), 0},
        {"image type 4", TgaBuilder().Type(4).Pixels({1, 2, 3}).Build(), kErrCannotRead},
        {"image type 1 with depth 16",
         TgaBuilder().Type(1).Depth(16).Map(0, 1, 24, {1, 2, 3}).Pixels({0, 0}).Build(),
         kErrBadParameters},
        {"width 0", TgaBuilder().Size(0, 1).Pixels({1, 2, 3}).Build(), kErrCannotRead},
        {"height 30001", TgaBuilder().Size(1, 30001).Pixels({1, 2, 3}).Build(), kErrCannotRead},
        {"width with the top bit set", TgaBuilder().Size(-2, 1).Pixels({1, 2, 3}).Build(),
         kErrCannotRead},
        {"colour-mapped without a map", TgaBuilder().Type(1).Depth(8).Pixels({0}).Build(),
         kErrBadParameters},
        {"a map whose fields give it no bytes: its seek fails",
         TgaBuilder().Type(1).Depth(8).MapType(1).MapFields(0, 4, 0).Pixels({0}).Build(),
         kErrCannotRead},
        {"a first index of 65535 is no negative index: no entry is read",
         TgaBuilder().Type(1).Depth(8).Map(-1, 1, 24, {1, 2, 3}).Pixels({0}).Build(), 0},
        {"a map of no entries", TgaBuilder().Type(1).Depth(8).Map(0, 0, 24, {}).Pixels({0}).Build(),
         kErrCannotRead},
        {"8-bit map entries", TgaBuilder().Type(1).Depth(8).Map(0, 1, 8, {1}).Pixels({0}).Build(),
         kErrCannotRead},
        {"a map cut short", TgaBuilder().Type(1).Depth(8).Map(0, 200, 24, {1, 2, 3}).Build(),
         kErrCannotRead},
        {"grey refused by the host", Grey(2, 2), kErrBadParameters, {.acceptedModes = 0b1100}},
        {"indexed refused by the host",
         TgaBuilder().Type(1).Depth(8).Map(0, 1, 24, {1, 2, 3}).Pixels({0}).Build(),
         kErrBadParameters,
         {.acceptedModes = 0b1010}},
        {"RGB refused by the host",
         TgaBuilder().Pixels({1, 2, 3}).Build(),
         kErrBadParameters,
         {.acceptedModes = 0b0110}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ReadOutcome outcome = ReadThroughHost(c.file, c.setup);
        EXPECT_EQ(outcome.code, c.code);
        ExpectNothingHeld(outcome);
    }
}

// The writer makes files of up to 3.6 GB: they read back. The file's size, the areas its
// footer names and the profile lie beyond 2 GiB.
TEST(ReadStart, FilesOfUpToFourGigabytesLessOneAreRead) {
    // Sizes here lie above the signed 32-bit range but still fit an unsigned 32-bit number. The
    // last one, 0xFFFFFFFF, is the largest that does; the next test starts one byte higher.
    struct Case {
        const char* why;
        // 64 bits wide, because 2 GiB already exceeds a signed 32-bit number.
        int64_t size;
        bool footer;  // a footer at the end naming a directory with a profile just before it
    };
    const Case cases[] = {
        {"2 GiB", int64_t(1) << 31, false},
        {"3 GiB with a footer, a directory and a profile at its end", int64_t(3) << 30, true},
        {"4 GiB less one byte", (int64_t(1) << 32) - 1, false},
    };
    const Bytes profile = {5, 6, 7};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        tgatest::TempFile file(Grey(10, 10));
        // Starts from a real 118-byte image and stretches it, so that gigabytes need not be
        // written. GTEST_SKIP returns from the whole test, so on a file system that cannot do this
        // the later sizes are not tried either.
        if (!file.Resize(c.size)) GTEST_SKIP() << "no sparse files here";
        if (c.footer) {
            // The directory, its one entry, the profile and the footer: 2 + 10 + 3 + 26 bytes.
            const uint32_t directory = uint32_t(c.size - 41);
            // A little-endian count of one entry, then that entry's tag, 20, which marks the
            // profile.
            Bytes tail = {1, 0, 20, 0};
            // The rest of the entry is the profile's offset and size. The profile follows the
            // 2-byte count and the 10-byte entry, hence directory + 12. Both numbers are written
            // low byte first.
            for (uint32_t v : {directory + 12, uint32_t(profile.size())}) {
                tail.insert(tail.end(),
                            {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
            }
            tail.insert(tail.end(), profile.begin(), profile.end());
            // The footer begins here with an extension offset of 0, so it names no extension area.
            // The directory's offset comes next.
            tail.insert(tail.end(), {0, 0, 0, 0});
            tail.insert(tail.end(), {uint8_t(directory), uint8_t(directory >> 8),
                                     uint8_t(directory >> 16), uint8_t(directory >> 24)});
            const char* signature = "TRUEVISION-XFILE.";
            // The literal has 17 visible characters; copying 18 takes its terminating zero too,
            // which is the footer's closing byte.
            tail.insert(tail.end(), signature, signature + 18);
            // 4 + 8 bytes of directory, 3 of profile, 8 of footer offsets and 18 of signature make
            // 41. If the sum were off, the footer would not end at the file's last byte and the
            // offsets above would point to the wrong places.
            ASSERT_EQ(tail.size(), 41u);
            ASSERT_TRUE(file.WriteAt(c.size - 41, tail));
        }
        ReadOutcome outcome = ReadThroughHost(file);
        ASSERT_EQ(outcome.code, 0);
        // The same 1 to 100 that Grey(10, 10) put after the header. The bytes that stretch the
        // file are not part of the image, whatever the file's size.
        Bytes pixels(100);
        std::iota(pixels.begin(), pixels.end(), uint8_t(1));
        EXPECT_EQ(outcome.image, pixels);
        EXPECT_EQ(outcome.info.profile, c.footer ? profile : Bytes{});
        const Bytes& r = outcome.info.optionsRecord;
        EXPECT_EQ(U32At(r, rec::kFileSize), uint32_t(c.size));
        // For 3 GiB the footer starts at 3221225446, which would be negative as a signed 32-bit
        // number. The comparison is made on unsigned values, as the record stores them.
        EXPECT_EQ(U32At(r, rec::kFooterOffset), c.footer ? uint32_t(c.size - 26) : kNone);
        ExpectNothingHeld(outcome);
    }
}

// Together with the previous test this fixes the limit exactly: 4 GiB less one byte is read, 4 GiB
// is refused.
TEST(ReadStart, FilesOfFourGigabytesOrMoreAreRefused) {
    struct Case {
        const char* why;
        int64_t size;
    };
    // Cut to 32 bits these sizes become 0 and 100. The first would be caught by a check for a
    // complete header, but the second would pass it, so the refusal has to be made on the full
    // 64-bit size.
    const Case cases[] = {
        {"4 GiB would wrap to a size below a header", int64_t(1) << 32},
        {"4 GiB + 100 would wrap to a small readable size", (int64_t(1) << 32) + 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        tgatest::TempFile file(Grey(10, 10));
        if (!file.Resize(c.size)) GTEST_SKIP() << "no sparse files here";
        ReadOutcome outcome = ReadThroughHost(file);
        EXPECT_EQ(outcome.code, kErrCannotRead);
        ExpectNothingHeld(outcome);
    }
}

// Each image is one row of five pixels. Width and height differ, so swapped rows and columns would
// show, and the row stride is simply five times the bytes per pixel.
TEST(ReadStart, DescribesEachKindToTheHost) {
    struct Case {
        const char* why;
        Bytes file;
        uint16_t mode, channels;
        // Strides count bytes as the host receives them, not as the file stores them. A 16-bit
        // pixel takes 2 bytes in the file but is handed over as 3, so five pixels give 15 rather
        // than 10.
        int32_t rowStride;
        int16_t pixelStride, lastChannel;
        // Entry j tells where channel j lies inside a pixel. With {2, 1, 0} red is at byte 2 and
        // blue at byte 0, so rows in the file's blue, green, red order need no swapping. 16-bit
        // pixels have to be unpacked anyway and come out in order, {0, 1, 2}.
        int16_t map[3];
    };
    const Case cases[] = {
        {"grey",
         TgaBuilder().Type(3).Depth(8).Size(5, 1).Pixels(Bytes(5)).Build(),
         1,
         1,
         5,
         1,
         0,
         {0, 1, 2}},
        {"colour-mapped",
         TgaBuilder().Type(1).Depth(8).Size(5, 1).Map(0, 1, 24, {1, 2, 3}).Pixels(Bytes(5)).Build(),
         2,
         1,
         5,
         1,
         0,
         {0, 1, 2}},
        {"16-bit: red, green, blue arrive in order",
         TgaBuilder().Depth(16).Size(5, 1).Pixels(Bytes(10)).Build(),
         3,
         3,
         15,
         3,
         2,
         {0, 1, 2}},
        {"24-bit keeps the file's blue, green, red",
         TgaBuilder().Depth(24).Size(5, 1).Pixels(Bytes(15)).Build(),
         3,
         3,
         15,
         3,
         2,
         {2, 1, 0}},
        {"32-bit",
         TgaBuilder().Depth(32).Size(5, 1).Pixels(Bytes(20)).Build(),
         3,
         4,
         20,
         4,
         3,
         {2, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ReadOutcome outcome = ReadThroughHost(c.file);
        ASSERT_EQ(outcome.code, 0);
        // The block as it stood right after read start, before a later call could change it.
        const tgahost::ParamBlock& b = outcome.afterStart;
        EXPECT_EQ(b.Get(field::colorMode), c.mode);
        EXPECT_EQ(b.Get(field::imageChannels), c.channels);
        EXPECT_EQ(b.GetSigned(field::rowStride), c.rowStride);
        EXPECT_EQ(b.GetSigned(field::pixelStride), c.pixelStride);
        EXPECT_EQ(b.GetSigned(field::firstChannel), 0);
        EXPECT_EQ(b.GetSigned(field::lastChannel), c.lastChannel);
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(b.ChannelMapEntry(j), c.map[j]) << j;
        EXPECT_EQ(b.ChannelMapEntry(3), 3) << "entry 3 stays the host's";
        EXPECT_EQ(b.GetSigned(field::rows), 1);
        EXPECT_EQ(b.GetSigned(field::columns), 5);
        EXPECT_EQ(b.Get(field::resolutionX), 0x480000u);
        EXPECT_EQ(b.Get(field::resolutionY), 0x480000u);
        EXPECT_EQ(b.GetSigned(field::areaLeft), 0);
        EXPECT_EQ(b.GetSigned(field::areaRight), 5);
        EXPECT_NE(b.Get(field::pixels), 0u);
        if (c.mode == 1) {
            EXPECT_EQ(b.GetSigned(field::bitsPerChannel), 8);
        }
        // Header byte 16 is the pixel depth. The record keeps the file's own value, so a 16-bit
        // file is remembered as 16 although the host is given three 8-bit channels.
        if (c.mode == 3) {
            EXPECT_EQ(b.GetSigned(field::channelStride), 1);
            EXPECT_EQ(outcome.info.optionsRecord.at(rec::kBitsPerPixel), c.file[16])
                << "the save depth";
        }
    }
}

TEST(ReadStart, RecordsTheFileLayout) {
    Bytes id(5, 'i');
    Bytes map = {1, 2, 3, 4, 5, 6};
    Bytes pixels = {0, 1, 1, 0};
    Bytes extension(40, 'e');
    // The parts lie at these offsets: header 0, image ID 18, colour map 23, pixels 29, developer
    // directory 33, extension area 49, footer 89. The whole file is 115 bytes.
    Bytes file = TgaBuilder()
                     .Type(1)
                     .Depth(8)
                     .Size(2, 2)
                     .Id(id)
                     .Map(0, 2, 24, map)
                     .Pixels(pixels)
                     .Tag(7, {1, 2, 3, 4})
                     .Extension(extension)
                     .Build();
    ReadOutcome outcome = ReadThroughHost(file);
    ASSERT_EQ(outcome.code, 0);
    const Bytes& r = outcome.info.optionsRecord;
    uint32_t size = uint32_t(file.size());
    uint32_t directory = 18 + 5 + 6 + 4;
    // The directory takes 2 bytes for its count and 10 for its single entry, and the 4 bytes of
    // tag data follow. 33 + 16 puts the extension area at 49.
    uint32_t extensionAt = directory + 2 + 10 + 4;
    EXPECT_EQ(U32At(r, rec::kFileSize), size);
    EXPECT_EQ(U32At(r, rec::kImageIdOffset), 18u);
    EXPECT_EQ(r.at(rec::kImageIdLength), 5);
    EXPECT_EQ(U32At(r, rec::kColorMapOffset), 23u);
    EXPECT_EQ(U32At(r, rec::kColorMapBytes), 6u);
    EXPECT_EQ(U32At(r, rec::kImageDataOffset), 29u);
    EXPECT_EQ(U32At(r, rec::kImageDataBytes), 4u);
    EXPECT_EQ(U32At(r, rec::kFooterOffset), size - 26);
    EXPECT_EQ(U32At(r, rec::kExtensionOffset), extensionAt);
    EXPECT_EQ(U32At(r, rec::kExtensionAreaBytes), 40u);
    EXPECT_EQ(U32At(r, rec::kDeveloperDirOffset), directory);
    EXPECT_EQ(U32At(r, rec::kDeveloperAreaBytes), 16u) << "the directory runs to the extension";

    // A file with nothing but header and pixels must give the marker for each optional offset and
    // 0 for the area sizes, so that later code can tell an absent area from one that is present.
    outcome = ReadThroughHost(TgaBuilder().Pixels({1, 2, 3}).Build());
    ASSERT_EQ(outcome.code, 0);
    const Bytes& plain = outcome.info.optionsRecord;
    for (size_t at : {rec::kImageIdOffset, rec::kColorMapOffset, rec::kFooterOffset,
                      rec::kDeveloperDirOffset, rec::kExtensionOffset}) {
        EXPECT_EQ(U32At(plain, at), kNone) << "offset at " << at;
    }
    EXPECT_EQ(U32At(plain, rec::kDeveloperAreaBytes), 0u);
    EXPECT_EQ(U32At(plain, rec::kExtensionAreaBytes), 0u);
    EXPECT_EQ(U32At(plain, rec::kImageDataOffset), 18u);
}

// Uncompressed pixel data are their rows, run-length data whatever the bound holds; the bound
// is the file's end, or with a footer the footer or an area it names that is truly one. Bytes
// that the footer's offsets name without an area there are pixels like any other.
TEST(ReadStart, PixelDataRunToTheFooterOrTheFileEnd) {
    struct Case {
        const char* why;
        // The builder itself is kept, and the file is built inside the loop.
        TgaBuilder builder;
        int16_t code;
        Bytes image;  // when read
    };
    // 0x01 opens a literal packet of two pixels, 6 bytes at 24 bits. The row still lacks one
    // pixel, so the decoder has to look for another packet behind these 7 bytes.
    const Bytes rle = {0x01, 1, 2, 3, 4, 5, 6};  // two pixels of a row of three
    const Bytes raw = {0, 1};
    // What follows the first packet decides each run-length case. Behind Extension({0x00, 7}) a
    // one-pixel packet begins but has only one of its three bytes before the footer, so the read
    // fails. In the third case the packet 0x00, 7, 8, 9 at 25 is complete and lies before the
    // directory at 33, so the row is finished. For raw rows, the direct path reports kErrReadData
    // when a footer sets the bound and kErrEof when the file itself ends; the buffered path gives
    // kErrReadData for both.
    const Case cases[] = {
        {"RLE before the footer: the footer is no pixel",
         TgaBuilder().Type(10).Size(3, 1).Pixels(rle).Footer(),
         kErrReadData,
         {}},
        {"RLE through what the footer calls an extension area, up to the footer",
         TgaBuilder().Type(10).Size(3, 1).Pixels(rle).Extension({0x00, 7}),
         kErrReadData,
         {}},
        {"RLE whose last packet lies in what the footer calls an extension area, up to a "
         "directory",
         // Pixels at 18, the extension area at 25, the directory at 33, the footer at 45.
         TgaBuilder()
             .Type(10)
             .Size(3, 1)
             .Pixels({0x01, 1, 2, 3, 4, 5, 6, 0x00, 7, 8, 9, 'e', 'e', 'e',
                      'e',  1, 0, 7, 0, 0, 0, 0,    0, 0, 0, 0,   0})
             .Footer()
             .PatchU32(-26, 25)
             .PatchU32(-22, 33),
         0,
         {3, 2, 1, 6, 5, 4, 9, 8, 7}},
        // A row cut short never takes the footer's bytes, on any uncompressed path.
        {"grey, on the direct path, before a footer",
         TgaBuilder().Type(3).Depth(8).Size(3, 1).Pixels(raw).Footer(),
         kErrReadData,
         {}},
        {"colour-mapped, through the read buffer, before a footer",
         TgaBuilder().Type(1).Depth(8).Size(3, 1).Map(0, 2, 24, Bytes(6)).Pixels(raw).Footer(),
         kErrReadData,
         {}},
        {"grey, on the direct path, cut short at the file's end",
         TgaBuilder().Type(3).Depth(8).Size(3, 1).Pixels(raw),
         kErrEof,
         {}},
        {"colour-mapped cut short at the file's end",
         TgaBuilder().Type(1).Depth(8).Size(3, 1).Map(0, 2, 24, Bytes(6)).Pixels(raw),
         kErrReadData,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ReadOutcome outcome = ReadThroughHost(c.builder.Build());
        EXPECT_EQ(outcome.code, c.code);
        // After a failed read the image has no defined content, so only successful cases compare
        // it.
        if (c.code == 0) {
            EXPECT_EQ(outcome.image, c.image);
        }
        ExpectNothingHeld(outcome);
    }
}

// The budget of pixel-data bytes runs from the pixel data to the first area after them inside
// the file, or to the file's end; sums that pass the file never wrap into a huge budget.
TEST(ReadStart, PixelDataBudgetNeverWraps) {
    struct Case {
        const char* why;
        Bytes file;
        int16_t code;
        // Sizes in the order they are requested, which pins down the budget as well as the result.
        // A request missing from the list, such as the read buffer of a file without pixel data,
        // must not be made at all.
        std::vector<int64_t> allocations;  // rows, read and carry buffers
    };
    // The top bit of 0x81 marks a repeat and its low seven bits hold the count less one, so the
    // one colour fills both pixels.
    const Bytes run = {0x81, 1, 2, 3};  // two pixels of 24 bits
    // In the first case an ID length of 255 would put the pixels at 273 in a 40-byte file. The
    // budget is then 0, not 40 - 273 wrapped round. In the other two the bound is the footer at
    // 22, so the read buffer gets 22 - 18 = 4 bytes. The carry buffer takes 127 pixels and a row:
    // a packet holds up to 128 pixels, and at most 127 are left once one is used. At 3 bytes a
    // pixel that is 381 + 6.
    const Case cases[] = {
        {"an image ID past the end of a 40-byte file: no pixel data, no read buffer",
         TgaBuilder().Type(11).Depth(8).Size(22, 1).Pixels(Bytes(22, 0x00)).Patch(0, {255}).Build(),
         kErrReadData,
         {22, 127 + 22}},
        {"an extension area named past the end of the file",
         TgaBuilder().Type(10).Size(2, 1).Pixels(run).Footer().PatchU32(-26, 5000).Build(),
         0,
         {6, 4, 3 * 127 + 6}},
        {"an extension area named inside the header is no area after the pixel data",
         TgaBuilder().Type(10).Size(2, 1).Pixels(run).Footer().PatchU32(-26, 5).Build(),
         0,
         {6, 4, 3 * 127 + 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ReadOutcome outcome = ReadThroughHost(c.file);
        EXPECT_EQ(outcome.code, c.code);
        if (c.code == 0) {
            EXPECT_EQ(outcome.image, (Bytes{3, 2, 1, 3, 2, 1}));
        }
        EXPECT_EQ(outcome.allocations, c.allocations);
        ExpectNothingHeld(outcome);
    }
}

// A footer is one only when its signature and the '.' after it match: otherwise the file has
// no footer, and its pixel data run to its end.
TEST(ReadStart, AFooterNeedsItsDot) {
    // The file is 62 bytes: header 18, run 4, directory 12, tag data 2, footer 26. With the '.'
    // replaced, the last 44 all count as pixel data. The image still comes out right because
    // decoding stops when its two pixels are filled.
    Bytes file = TgaBuilder()
                     .Type(10)
                     .Size(2, 1)
                     .Pixels({0x81, 1, 2, 3})
                     .Tag(20, {9, 9})
                     .Patch(-2, {'!'})
                     .Build();
    ReadOutcome outcome = ReadThroughHost(file);
    ASSERT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.image, (Bytes{3, 2, 1, 3, 2, 1}));
    EXPECT_TRUE(outcome.info.profile.empty()) << "the directory it names is not read";
    const Bytes& r = outcome.info.optionsRecord;
    EXPECT_EQ(U32At(r, rec::kFooterOffset), kNone);
    EXPECT_EQ(U32At(r, rec::kDeveloperDirOffset), kNone);
    EXPECT_EQ(U32At(r, rec::kDeveloperAreaBytes), 0u);
    EXPECT_EQ(U32At(r, rec::kImageDataBytes), file.size() - 18) << "the budget runs to the end";
}

TEST(ReadStart, SkipsTheImageIdAndMapsItDoesNotUse) {
    struct Case {
        const char* why;
        Bytes file;
    };
    // Each file must yield the same pixel although its bytes sit at different places. The map is
    // filled with 0xEE so that pixels taken from it by mistake would show. In the last case the
    // fields claim 300 entries of 3 bytes; skipping those 900 bytes would run past a 21-byte file,
    // so the fields count only when the colour map type is set.
    const Case cases[] = {
        {"an image ID of 10 bytes", TgaBuilder().Id(Bytes(10, 'x')).Pixels({1, 2, 3}).Build()},
        {"a colour map on a true-colour image",
         TgaBuilder().Map(0, 3, 16, Bytes(6, 0xEE)).Pixels({1, 2, 3}).Build()},
        {"colour-map fields without colour map type",
         TgaBuilder().MapFields(5, 300, 24).Pixels({1, 2, 3}).Build()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ReadOutcome outcome = ReadThroughHost(c.file);
        ASSERT_EQ(outcome.code, 0);
        EXPECT_EQ(outcome.image, (Bytes{3, 2, 1}));
    }
}

// The first index and the length are unsigned 16-bit numbers: 32768 and more are large, not
// negative, wherever a size or a position is taken from them.
TEST(ReadStart, ColourMapFieldsAreUnsigned) {
    struct Case {
        const char* why;
        Bytes file;
        Bytes image;
        int entriesRead;  // palette positions 255 down that hold the file's entries
    };
    // Entry k of a 24-bit map: blue k, green 1, red 2.
    auto entries = [](int count) {
        Bytes bytes;
        for (int k = 0; k < count; ++k)
            bytes.insert(bytes.end(), {uint8_t(k), 1, 2});
        return bytes;
    };
    // The casts store the unsigned values' bit patterns: 40000 becomes -25536, for instance. Read
    // as signed, such a length would move the pixels in front of the map. Read as unsigned, they
    // start at 18 + 65535, 18 + 131072 and 18 + 120000 in the first three files.
    const Case cases[] = {
        {"a true-colour file with a map of 65535 one-byte entries: the pixels follow it",
         TgaBuilder().Map(0, int16_t(65535), 8, Bytes(65535, 0xEE)).Pixels({1, 2, 3}).Build(),
         {3, 2, 1},
         0},
        {"a true-colour file with a map of 32768 four-byte entries",
         TgaBuilder().Map(0, int16_t(32768), 32, Bytes(4 * 32768, 0xEE)).Pixels({1, 2, 3}).Build(),
         {3, 2, 1},
         0},
        {"a colour-mapped file of 40000 entries: indexes 0 to 255 read, the rest passed over",
         TgaBuilder()
             .Type(1)
             .Depth(8)
             .Size(2, 1)
             .Map(0, int16_t(40000), 24, entries(40000))
             .Pixels({0, 255})
             .Build(),
         {255, 0},
         256},
        {"a first index of 40000 is above 255: no entry read, the read goes on",
         TgaBuilder()
             .Type(1)
             .Depth(8)
             .Size(2, 1)
             .Map(int16_t(40000), 2, 24, entries(2))
             .Pixels({0, 255})
             .Build(),
         {255, 0},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The palette is filled with a known value beforehand, so that an entry the plug-in leaves
        // alone can be told from one it writes.
        ReadOutcome outcome = ReadThroughHost(c.file, {.paletteFill = 0x5A});
        ASSERT_EQ(outcome.code, 0);
        EXPECT_EQ(outcome.image, c.image);
        for (int position = 0; position < 256; ++position) {
            // The table is reversed: index k lands at position 255 - k. Pixel values are turned
            // the same way, which is why the file's {0, 255} arrives as {255, 0}.
            int k = 255 - position;
            bool read = k < c.entriesRead;
            ASSERT_EQ(outcome.info.blue[position], read ? uint8_t(k) : 0x5A) << position;
            // Blue alone cannot prove an entry was read: at k = 90 it equals the fill value 0x5A.
            // Red is 2 for an entry that was read, so it settles the matter.
            ASSERT_EQ(outcome.info.red[position], read ? 2 : 0x5A) << position;
        }
    }
}

TEST(ReadStart, PlacesColourMapEntriesAtReversedPositions) {
    // Entry i of the file has index first + i; its colour is (i, 100 + i, 200 + i mod 56) as
    // red, green, blue, and lands at table position 255 - index.
    auto entries = [](int count) {
        Bytes bytes;
        for (int i = 0; i < count; ++i) {
            // Stored as blue, green, red. The three channels get different formulas so that
            // swapped channels are noticed; green passes 255 from i = 156 and wraps, as the
            // expected value does.
            bytes.insert(bytes.end(), {uint8_t(200 + i % 56), uint8_t(100 + i), uint8_t(i)});
        }
        return bytes;
    };
    struct Case {
        const char* why;
        int16_t first, length;
        int stored;                       // entries present in the file
        // The first position is 255 - first. The last is 255 less the highest index below 256 that
        // the map covers: first index 100 with 50 entries reaches index 149, giving positions 155
        // down to 106. With 16 and 256 entries the indexes run to 271, and those from 256 on have
        // no place in the table. -1 stands for no entry written.
        int firstPosition, lastPosition;  // table positions written, from first index up
    };
    const Case cases[] = {
        {"indexes 0 to 255", 0, 256, 256, 255, 0},
        {"first index 16, 240 entries", 16, 240, 240, 239, 0},
        {"first index 16, 256 entries: the last 16 are passed over", 16, 256, 256, 239, 0},
        {"300 entries: only indexes below 256 are read", 0, 300, 300, 255, 0},
        {"first index 100, 50 entries", 100, 50, 50, 155, 106},
        {"first index 256: nothing read", 256, 4, 4, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Bytes file = TgaBuilder()
                         .Type(1)
                         .Depth(8)
                         .Size(2, 1)
                         .Map(c.first, c.length, 24, entries(c.stored))
                         .Pixels({0, 255})
                         .Build();
        ReadOutcome outcome = ReadThroughHost(file, {.paletteFill = 0x5A});
        ASSERT_EQ(outcome.code, 0);
        EXPECT_EQ(outcome.image, (Bytes{255, 0})) << "the pixel data follows the whole map";
        const auto& info = outcome.info;
        for (int position = 0; position < 256; ++position) {
            bool written =
                c.firstPosition >= 0 && position <= c.firstPosition && position >= c.lastPosition;
            if (!written) {
                ASSERT_EQ(info.red[position], 0x5A)
                    << "position " << position << " keeps the host's";
                continue;
            }
            // Turns the position back into the entry's number in the file. For first index 100,
            // position 106 gives 155 - 106 = 49, the last of the 50 entries.
            int i = c.firstPosition - position;
            ASSERT_EQ(info.red[position], uint8_t(i)) << "position " << position;
            ASSERT_EQ(info.green[position], uint8_t(100 + i));
            ASSERT_EQ(info.blue[position], uint8_t(200 + i % 56));
        }
    }
}

TEST(ReadStart, DecodesEachEntrySize) {
    struct Case {
        const char* why;
        uint8_t bits;
        Bytes entry;
        uint8_t red, green, blue;
    };
    // 15- and 16-bit entries are two bytes, low byte first, with red in bits 10 to 14, green in 5
    // to 9 and blue in 0 to 4. Green therefore straddles both bytes: {0xE0, 0x03} is 0x03E0, all
    // five green bits. Five bits must widen to the full range, so 31 becomes 255, and 16 becomes
    // 132 rather than the 128 that a plain shift would give.
    const Case cases[] = {
        {"15-bit white", 15, {0xFF, 0x7F}, 255, 255, 255},
        {"16-bit: bit 15 ignored", 16, {0xFF, 0xFF}, 255, 255, 255},
        {"16-bit pure red", 16, {0x00, 0x7C}, 255, 0, 0},
        {"16-bit green from both bytes", 16, {0xE0, 0x03}, 0, 255, 0},
        {"16-bit blue 16 widens to 132", 16, {0x10, 0x00}, 0, 0, 132},
        {"24-bit blue, green, red", 24, {3, 2, 1}, 1, 2, 3},
        {"32-bit: alpha ignored", 32, {3, 2, 1, 9}, 1, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Bytes file = TgaBuilder().Type(1).Depth(8).Map(0, 1, c.bits, c.entry).Pixels({0}).Build();
        ReadOutcome outcome = ReadThroughHost(file);
        ASSERT_EQ(outcome.code, 0);
        // The single entry has index 0, which the reversed table holds at position 255.
        EXPECT_EQ(outcome.info.red[255], c.red);
        EXPECT_EQ(outcome.info.green[255], c.green);
        EXPECT_EQ(outcome.info.blue[255], c.blue);
    }
}

TEST(ReadStart, HandsTheProfileToTheHostUntilTheFirstChunk) {
    Bytes large(300000);
    // The first term repeats every 256 bytes; the second shifts it by one every 251, so a block
    // read twice or from the wrong offset does not match its neighbours.
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = uint8_t(i * 7 + i / 251);
    struct Case {
        const char* why;
        Bytes file;
        Bytes profile;
    };
    // With three pixel bytes the directory starts at 21, and Patch(21, ...) overwrites its entry
    // count. The count is a signed 16-bit number, so {0xFF, 0xFF} is -1 and must be treated like 0
    // rather than as 65535 entries.
    const Case cases[] = {
        {"the first tag-20 entry is the profile",
         TgaBuilder().Pixels({1, 2, 3}).Tag(5, {7, 7}).Tag(20, {1, 2, 3}).Tag(20, {4, 5}).Build(),
         {1, 2, 3}},
        {"a profile larger than the read pieces",
         TgaBuilder().Pixels({1, 2, 3}).Tag(20, large).Build(), large},
        {"a tag-20 entry of no bytes is no profile",
         TgaBuilder().Pixels({1, 2, 3}).Tag(20, {}).Build(),
         {}},
        {"no tag 20", TgaBuilder().Pixels({1, 2, 3}).Tag(21, {1}).Build(), {}},
        {"a directory count of 0 holds no entries",
         TgaBuilder().Pixels({1, 2, 3}).Tag(20, {1}).Patch(21, {0, 0}).Build(),
         {}},
        {"the largest count, 32767 entries, ends the scan after the last of them",
         [] {
             TgaBuilder builder;
             builder.Pixels({1, 2, 3});
             // 32767 is the largest signed 16-bit value, so a counter of that type could not step
             // beyond the last entry. The directory alone is 2 + 10 * 32767 = 327672 bytes, and
             // since it holds no tag 20 the scan has to go through all of it.
             for (int i = 0; i < 32767; ++i)
                 builder.Tag(5, {});
             return builder.Build();
         }(),
         {}},
        {"an extension area before the developer directory",
         [] {
             // Pixels at 18, extension area at 21 (8 bytes), directory at 29 with one entry
             // whose 2 bytes follow it at 41, footer at 43.
             Bytes tail = {1,  2, 3,  'e', 'e', 'e', 'e', 'e', 'e', 'e', 'e', 1, 0,
                           20, 0, 41, 0,   0,   0,   2,   0,   0,   0,   5,   6};
             return TgaBuilder().Pixels(tail).Footer().PatchU32(-26, 21).PatchU32(-22, 29).Build();
         }(),
         {5, 6}},
        {"a negative directory count holds no entries",
         TgaBuilder().Pixels({1, 2, 3}).Tag(20, {1}).Patch(21, {0xFF, 0xFF}).Build(),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ReadOutcome outcome = ReadThroughHost(c.file);
        ASSERT_EQ(outcome.code, 0);
        EXPECT_EQ(outcome.info.profile, c.profile);
        // The profile is offered from read start until the first chunk. By then its handle and
        // size are cleared, so the host has to take it in between.
        EXPECT_EQ(outcome.afterStart.Get(field::profileSize), c.profile.size());
        EXPECT_EQ(outcome.afterFirstChunk.Get(field::profileHandle), 0u);
        EXPECT_EQ(outcome.afterFirstChunk.Get(field::profileSize), 0u);
        EXPECT_EQ(outcome.image, (Bytes{3, 2, 1}));
        ExpectNothingHeld(outcome);
    }
}

// The developer directory and the profile are optional: when they cannot be read, or a tag-20
// entry does not lie inside the file, the image is read without a profile. That is decided
// before the host is asked for the profile's memory, so a small file never makes it allocate
// what its directory claims.
TEST(ReadStart, OptionalMetadataNeverMakesAnImageUnreadable) {
    // Counted from the end of the 60 bytes, -35 is byte 25, the entry's offset behind the 2-byte
    // count and the 2-byte tag, and -31 is byte 29, its size.
    auto withEntry = [](uint32_t offset, uint32_t size) {
        // A 60-byte file whose directory, at 21, has one entry: tag 20 with 1 byte of data.
        return TgaBuilder()
            .Pixels({1, 2, 3})
            .Tag(20, {9})
            .PatchU32(-35, offset)
            .PatchU32(-31, size)
            .Build();
    };
    struct Case {
        const char* why;
        Bytes file;
    };
    // The patched count in the second case is 127, which calls for 1272 bytes of directory where
    // only 40 remain in the file. An entry is judged by where it ends: offset 21 with size 40 ends
    // at 61, one byte past the 60.
    const Case cases[] = {
        {"a developer directory beyond the file",
         TgaBuilder().Pixels({1, 2, 3}).Footer().PatchU32(-22, 5000).Build()},
        {"a developer directory cut short",
         TgaBuilder().Pixels({1, 2, 3}).Tag(7, {9, 9}).Patch(-40, {0x7F}).Build()},
        {"2 GB claimed by a small file", withEntry(21, 0x7FFFFFFF)},
        {"a negative size", withEntry(21, 0xFFFFFFF0)},
        {"an offset beyond the file", withEntry(5000, 1)},
        {"offset and size that wrap to a small sum", withEntry(0xFFFFFF00, 0x200)},
        {"one byte too many", withEntry(21, 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ReadOutcome outcome = ReadThroughHost(c.file);
        EXPECT_EQ(outcome.code, 0);
        EXPECT_EQ(outcome.image, (Bytes{3, 2, 1}));
        EXPECT_TRUE(outcome.info.profile.empty());
        EXPECT_EQ(outcome.afterStart.Get(field::profileSize), 0u);
        // A third request would be the profile's. Its absence shows that the entry was rejected
        // before any memory was asked for, whatever size it claimed.
        EXPECT_EQ(outcome.newHandleCalls, 2) << "only the globals and the info record";
        ExpectNothingHeld(outcome);
    }
    // The counterpart to the refusals: offset 0 and size 60 end exactly at the file's end, which
    // is still inside.
    ReadOutcome whole = ReadThroughHost(withEntry(0, 60));
    EXPECT_EQ(whole.code, 0) << "a profile may span the whole file";
    EXPECT_EQ(whole.info.profile.size(), 60u);

    SCOPED_TRACE("run-length pixels before a directory named past the end of the file");
    // The useless directory offset must not stretch the pixel data either. The footer at 22
    // remains the bound, and the run's 4 bytes before it are enough for both pixels.
    ReadOutcome rle = ReadThroughHost(TgaBuilder()
                                          .Type(10)
                                          .Size(2, 1)
                                          .Pixels({0x81, 1, 2, 3})
                                          .Footer()
                                          .PatchU32(-22, 5000)
                                          .Build());
    EXPECT_EQ(rle.code, 0);
    EXPECT_EQ(rle.image, (Bytes{3, 2, 1, 3, 2, 1}));
}

TEST(ReadStart, ChunksHoldAboutSixtyFourKilobytesOfRows) {
    struct Case {
        const char* why;
        int16_t width, height;
        int rowsPerChunk;
    };
    // 24-bit rows: 3 bytes a pixel in the host too. 65,536 bytes hold 218 rows of 300 bytes.
    const Case cases[] = {
        {"100 wide: as many rows as fit 64 KiB", 100, 3 * 218 + 7, 218},
        {"an image smaller than one chunk", 10, 10, 10},
        {"a row wider than 64 KiB: one row a chunk", 30000, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Bytes file = TgaBuilder()
                         .Size(c.width, c.height)
                         .Pixels(Bytes(size_t(c.width) * c.height * 3, 7))
                         .Build();
        ReadOutcome outcome = ReadThroughHost(file);
        ASSERT_EQ(outcome.code, 0);
        // Every chunk is full but the last, which holds the rest.
        std::vector<std::pair<int, int>> expected;
        // Each pair is the first row of a chunk and the row after its last. Comparing the whole
        // list checks order, gaps and overlaps at once.
        for (int top = 0; top < c.height; top += c.rowsPerChunk) {
            expected.emplace_back(top, std::min<int>(top + c.rowsPerChunk, c.height));
        }
        EXPECT_EQ(outcome.chunks, expected);
    }
}

TEST(ReadStart, ReportsHostMemoryFailures) {
    // Run-length pixels make the plug-in ask for all three buffers, and the tag-20 entry makes it
    // ask for the profile's handle, so one file reaches each failure in the table.
    Bytes file = TgaBuilder().Type(10).Pixels({0x00, 1, 2, 3}).Tag(20, {1, 2}).Build();
    struct Case {
        const char* why;
        int allocation, handle;  // which request fails, counting from 1; 0 none
        int16_t code;
        int nullLock = 0;  // which lock gives null, counting from 1; 0 none
    };
    // -42, -43 and -44 are the codes the host is told to fail with, and the plug-in must pass them
    // on unchanged; being distinct, they also show which request failed. Handle 1 is the globals,
    // so the info record and the profile are 2 and 3. A null lock carries no code of its own and
    // becomes kErrMemFull.
    const Case cases[] = {
        {"the rows buffer", 1, 0, -42},
        {"the read buffer", 2, 0, -43},
        {"the carry buffer", 3, 0, -44},
        {"the info record's handle", 0, 2, kErrMemFull},
        {"the profile's handle", 0, 3, kErrMemFull},
        {"the lock of the rows buffer gives null", 0, 0, kErrMemFull, 1},
        {"the lock of the read buffer gives null", 0, 0, kErrMemFull, 2},
        {"the lock of the carry buffer gives null", 0, 0, kErrMemFull, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        tgatest::TempFile temp(file);
        tgahost::Host host(tgatest::LoadedPlugin().entry());
        if (c.allocation) host.FailAllocateAt(c.allocation, c.code);
        if (c.handle) host.FailNewHandleAt(c.handle);
        tgatest::BufferSuiteSpy spy(host, c.nullLock);
        tgahost::Instance instance;
        host.block().Set(field::fileHandle, uint64_t(temp.handle()));
        // Runs both calls in order and expects the failure to surface as the result. The test ends
        // at once on a mismatch, since the checks below assume a failed start.
        ASSERT_EQ(host.Run(instance, {1, 2}), c.code);
        // Checked before the later calls, so the failing start has to give back its buffers itself
        // and cannot leave them for the end of the read.
        EXPECT_EQ(host.liveBuffers(), 0u) << "everything obtained was released";
        EXPECT_EQ(host.block().Get(field::pixels), 0u) << "no rows are offered";
        // A host may go on calling after a failed start. These calls must then succeed and do
        // nothing, without touching buffers that are already released.
        EXPECT_EQ(host.Call(instance, 3), 0);
        EXPECT_EQ(host.block().Get(field::pixels), 0u) << "and none delivered";
        EXPECT_EQ(host.Call(instance, 4), 0);
        void** options = host.block().GetPointer<void*>(field::optionsHandle);
        // The options record outlives the read and belongs to the host, so the test disposes of it
        // in the host's place. It may not exist, as when its own handle was the request that
        // failed.
        if (options != nullptr) host.DisposeHandle(options);
        // Has to come before the final count, as does the disposal above, so that a handle still
        // alive afterwards is a real leak.
        host.Release(instance);
        EXPECT_EQ(host.liveHandles(), 0u);
        EXPECT_EQ(host.liveBuffers(), 0u);
        EXPECT_TRUE(host.violations().empty());
    }
}

}  // namespace
