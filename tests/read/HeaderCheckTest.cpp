// The header rules as pure functions, without a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

#include "plugin/format/tga/read/TgaHeader.h"
#include "tests/support/LoadedPlugin.h"

namespace {

using tgatest::kErrBadParameters;
using tgatest::kErrCannotRead;

tga::TgaHeader Header(uint8_t type, uint8_t depth) {
    tga::TgaHeader header{};
    header.imageType = type;
    header.pixelDepth = depth;
    header.width = 4;
    header.height = 3;
    if (type == 1 || type == 9) {
        header.colorMapType = 1;
        header.colorMapLength = 256;
        header.colorMapEntryBits = 24;
    }
    return header;
}

TEST(HeaderCheck, RulesInOrder) {
    using F = tga::HeaderFault;
    struct Case {
        const char* why;
        tga::TgaHeader header;
        F fault;       // the first rule broken
        int16_t code;  // what the host is told of it
    };
    auto with = [](tga::TgaHeader header, auto change) {
        change(header);
        return header;
    };
    const Case cases[] = {
        {"grey 8", Header(3, 8), F::kNone, 0},
        {"grey RLE 8", Header(11, 8), F::kNone, 0},
        {"true colour 16", Header(2, 16), F::kNone, 0},
        {"true colour RLE 24", Header(10, 24), F::kNone, 0},
        {"true colour 32", Header(2, 32), F::kNone, 0},
        {"colour-mapped 8", Header(1, 8), F::kNone, 0},
        {"colour-mapped RLE 8", Header(9, 8), F::kNone, 0},
        {"image type 0", Header(0, 8), F::kImageType, kErrCannotRead},
        {"image type 4", Header(4, 8), F::kImageType, kErrCannotRead},
        {"image type 8 is type 0 with the RLE bit", Header(8, 8), F::kImageType, kErrCannotRead},
        {"image type 12", Header(12, 8), F::kImageType, kErrCannotRead},
        {"image type 19 is not 11", Header(19, 8), F::kImageType, kErrCannotRead},
        {"colour map type 2", with(Header(2, 24), [](auto& h) { h.colorMapType = 2; }),
         F::kColorMapType, kErrCannotRead},
        {"map type before image type", with(Header(4, 8), [](auto& h) { h.colorMapType = 2; }),
         F::kColorMapType, kErrCannotRead},
        {"width 0", with(Header(2, 24), [](auto& h) { h.width = 0; }), F::kWidth, kErrCannotRead},
        {"width 30001", with(Header(2, 24), [](auto& h) { h.width = 30001; }), F::kWidth,
         kErrCannotRead},
        {"width 30000", with(Header(2, 24), [](auto& h) { h.width = 30000; }), F::kNone, 0},
        {"height with the top bit set", with(Header(2, 24), [](auto& h) { h.height = -1; }),
         F::kHeight, kErrCannotRead},
        {"type before size", with(Header(4, 8), [](auto& h) { h.width = 0; }), F::kImageType,
         kErrCannotRead},
        {"grey 16", Header(3, 16), F::kPixelDepth, kErrBadParameters},
        {"true colour 8", Header(2, 8), F::kPixelDepth, kErrBadParameters},
        {"true colour 15", Header(2, 15), F::kPixelDepth, kErrBadParameters},
        {"colour-mapped 16", Header(1, 16), F::kPixelDepth, kErrBadParameters},
        {"colour-mapped without a map", with(Header(1, 8), [](auto& h) { h.colorMapType = 0; }),
         F::kNoColorMap, kErrBadParameters},
        {"size before depth", with(Header(3, 16), [](auto& h) { h.height = 0; }), F::kHeight,
         kErrCannotRead},
        {"depth before the map", with(Header(1, 16), [](auto& h) { h.colorMapLength = 0; }),
         F::kPixelDepth, kErrBadParameters},
        {"a first index of 65535 is no negative index: no entry is read",
         with(Header(1, 8), [](auto& h) { h.colorMapFirst = 0xFFFF; }), F::kNone, 0},
        {"map length 0", with(Header(1, 8), [](auto& h) { h.colorMapLength = 0; }),
         F::kMapWithoutEntries, kErrCannotRead},
        {"map length 65535 is no negative length",
         with(Header(1, 8), [](auto& h) { h.colorMapLength = 0xFFFF; }), F::kNone, 0},
        {"8-bit entries after a first index of 32768",
         with(Header(1, 8),
              [](auto& h) {
                  h.colorMapFirst = 0x8000;
                  h.colorMapEntryBits = 8;
              }),
         F::kNone, 0},
        {"8-bit entries", with(Header(1, 8), [](auto& h) { h.colorMapEntryBits = 8; }),
         F::kMapEntrySize, kErrCannotRead},
        {"8-bit entries that no index below 256 uses",
         with(Header(1, 8),
              [](auto& h) {
                  h.colorMapFirst = 256;
                  h.colorMapEntryBits = 8;
              }),
         F::kNone, 0},
        {"entry size 0 leaves the map no bytes",
         with(Header(1, 8),
              [](auto& h) {
                  h.colorMapFirst = 256;
                  h.colorMapEntryBits = 0;
              }),
         F::kMapWithoutBytes, kErrCannotRead},
        {"15-bit entries", with(Header(9, 8), [](auto& h) { h.colorMapEntryBits = 15; }), F::kNone,
         0},
        {"a bad map on a true-colour image is skipped",
         with(Header(2, 24),
              [](auto& h) {
                  h.colorMapType = 1;
                  h.colorMapLength = 0;
                  h.colorMapEntryBits = 3;
              }),
         F::kNone, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        tga::HeaderFault fault = tga::ValidateHeader(c.header);
        EXPECT_EQ(int(fault), int(c.fault));
        EXPECT_EQ(tga::ResultCodeOf(fault), c.code);
    }
}

// Every depth of every image type the reader takes: exactly the format's pairs pass the check,
// with and without run-length encoding; every other depth is one the kind does not take.
TEST(HeaderCheck, TakesExactlyTheFormatsTypesAndDepths) {
    const std::pair<uint8_t, uint8_t> taken[] = {{1, 8}, {2, 16}, {2, 24}, {2, 32}, {3, 8}};
    int passed = 0;
    for (uint8_t type : {1, 2, 3, 9, 10, 11}) {
        for (int depth = 0; depth < 256; ++depth) {
            SCOPED_TRACE("type " + std::to_string(type) + ", depth " + std::to_string(depth));
            const uint8_t kind = type > 8 ? uint8_t(type - 8) : type;
            const bool listed = std::find(std::begin(taken), std::end(taken),
                                          std::make_pair(kind, uint8_t(depth))) != std::end(taken);
            const tga::HeaderFault fault = tga::ValidateHeader(Header(type, uint8_t(depth)));
            EXPECT_EQ(int(fault),
                      int(listed ? tga::HeaderFault::kNone : tga::HeaderFault::kPixelDepth));
            passed += fault == tga::HeaderFault::kNone;
        }
    }
    EXPECT_EQ(passed, 10) << "five pairs, each plain and run-length encoded";
}

TEST(HeaderCheck, DecodesSignedLittleEndianFields) {
    const uint8_t bytes[18] = {7, 1, 9, 0x10, 0x00, 0xF0, 0x00, 24, 1,
                               2, 3, 4, 0xFF, 0xFF, 0x30, 0x75, 8,  0x28};
    tga::TgaHeader header = tga::DecodeHeader(bytes);
    EXPECT_EQ(header.idLength, 7);
    EXPECT_EQ(header.colorMapType, 1);
    EXPECT_EQ(header.imageType, 9);
    EXPECT_EQ(header.colorMapFirst, 16);
    EXPECT_EQ(header.colorMapLength, 240);
    EXPECT_EQ(header.colorMapEntryBits, 24);
    EXPECT_EQ(header.width, -1) << "the top bit reads as negative";
    EXPECT_EQ(header.height, 30000);
    EXPECT_EQ(header.pixelDepth, 8);
    EXPECT_EQ(header.descriptor, 0x28);

    const uint8_t large[18] = {0, 1, 1, 0x00, 0x80, 0xFF, 0xFF, 24, 0, 0, 0, 0, 1, 0, 1, 0, 8, 0};
    header = tga::DecodeHeader(large);
    EXPECT_EQ(header.colorMapFirst, 32768) << "the colour-map fields are unsigned";
    EXPECT_EQ(header.colorMapLength, 65535);
}

}  // namespace
