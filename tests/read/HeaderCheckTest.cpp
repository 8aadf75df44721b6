// The header rules as pure functions, without a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

#include "plugin/format/tga/read/TgaHeader.h"
#include "tests/support/HeaderCases.h"
#include "tests/support/LoadedPlugin.h"

namespace {

using tgatest::Header;

TEST(HeaderCheck, RulesInOrder) {
    const std::vector<tgatest::HeaderCase> cases = tgatest::HeaderCases();
    // With an empty table the loop below would pass without checking a single rule.
    ASSERT_FALSE(cases.empty());
    for (const tgatest::HeaderCase& c : cases) {
        SCOPED_TRACE(c.why);
        tga::HeaderFault fault = tga::ValidateHeader(c.header);
        EXPECT_EQ(int(fault), int(c.fault));
        // The code is derived from the fault just returned, not from the expected one, so this
        // covers the whole way from a header to the code reported.
        EXPECT_EQ(tga::ResultCodeOf(fault), c.code);
    }
}

// Every depth of every image type the reader takes: exactly the format's pairs pass the check,
// with and without run-length encoding; every other depth is one the kind does not take.
TEST(HeaderCheck, TakesExactlyTheFormatsTypesAndDepths) {
    // Type and depth, with the plain types only; the run-length types are mapped onto these below.
    const std::pair<uint8_t, uint8_t> taken[] = {{1, 8}, {2, 16}, {2, 24}, {2, 32}, {3, 8}};
    int passed = 0;
    for (uint8_t type : {1, 2, 3, 9, 10, 11}) {
        // An int counter, since a uint8_t would wrap from 255 to 0 and the loop would not end.
        for (int depth = 0; depth < 256; ++depth) {
            SCOPED_TRACE("type " + std::to_string(type) + ", depth " + std::to_string(depth));
            // A run-length type is its plain type plus 8, so 10 is looked up as 2 and 11 as 3.
            const uint8_t kind = type > 8 ? uint8_t(type - 8) : type;
            const bool listed = std::find(std::begin(taken), std::end(taken),
                                          std::make_pair(kind, uint8_t(depth))) != std::end(taken);
            const tga::HeaderFault fault = tga::ValidateHeader(Header(type, uint8_t(depth)));
            EXPECT_EQ(int(fault),
                      int(listed ? tga::HeaderFault::kNone : tga::HeaderFault::kPixelDepth));
            // Adds 1 for each header that passes. The total is compared with a fixed 10, so a pair
            // dropped from the list and the check alike is still noticed.
            passed += fault == tga::HeaderFault::kNone;
        }
    }
    EXPECT_EQ(passed, 10) << "five pairs, each plain and run-length encoded";
}

TEST(HeaderCheck, DecodesSignedLittleEndianFields) {
    // Low byte first: 0x30, 0x75 is 0x7530, or 30000, and 0xFF, 0xFF read as signed 16 bits is -1.
    // Bytes 8 to 11 are not checked, but their distinct values would show up in the width or
    // height if those were taken from the wrong offset.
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

    // 0x00, 0x80 is 0x8000: 32768 unsigned, but -32768 if it were decoded like the width. Such a
    // map start or length must not turn negative.
    const uint8_t large[18] = {0, 1, 1, 0x00, 0x80, 0xFF, 0xFF, 24, 0, 0, 0, 0, 1, 0, 1, 0, 8, 0};
    header = tga::DecodeHeader(large);
    EXPECT_EQ(header.colorMapFirst, 32768) << "the colour-map fields are unsigned";
    EXPECT_EQ(header.colorMapLength, 65535);
}

}  // namespace
