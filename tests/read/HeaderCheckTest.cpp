// The header rules as pure functions, without a file.
#include <gtest/gtest.h>

#include "plugin/format/tga/read/TgaHeader.h"
#include "tests/support/HeaderCases.h"
#include "tests/support/LoadedPlugin.h"

namespace {

using tgatest::Header;

TEST(HeaderCheck, RulesInOrder) {
    const std::vector<tgatest::HeaderCase> cases = tgatest::HeaderCases();
    ASSERT_FALSE(cases.empty());
    for (const tgatest::HeaderCase& c : cases) {
        SCOPED_TRACE(c.why);
        tga::HeaderFault fault = tga::ValidateHeader(c.header);
        EXPECT_EQ(int(fault), int(c.fault));
        EXPECT_EQ(tga::ResultCodeOf(fault), c.code);
    }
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
