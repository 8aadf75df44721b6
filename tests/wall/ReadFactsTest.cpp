// The kit's copies of facts that the plug-in states by what it does rather than by a number:
// where the footer's fields and the developer directory's entries lie.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "plugin/format/tga/read/InfoRecord.h"
#include "tests/support/LoadedPlugin.h"
#include "tests/support/TempFile.h"
#include "tgahost/kit/Read.h"
#include "tgahost/kit/TgaFile.h"

namespace {

using Bytes = std::vector<uint8_t>;

void PutU16(Bytes* file, size_t at, uint16_t value) {
    (*file)[at] = uint8_t(value);
    (*file)[at + 1] = uint8_t(value >> 8);
}
void PutU32(Bytes* file, size_t at, uint32_t value) {
    PutU16(file, at, uint16_t(value));
    PutU16(file, at + 2, uint16_t(value >> 16));
}

// A file laid out by the kit's offsets alone: one pixel, a developer directory of two entries
// whose second is the ICC profile, an extension area and the footer, read by the plug-in. What
// the plug-in kept in its record, read by the plug-in's own layout, says where it found each.
TEST(ReadFacts, FooterAndDeveloperDirectoryWhereTheKitPutsThem) {
    namespace header = tgahost::tga_header;
    const Bytes profile = {'p', 'r', 'o', 'f', 'i', 'l', 'e'};
    const uint32_t directory = uint32_t(header::kSize) + 3;
    const uint32_t entries = 2;
    const uint32_t profileAt = directory + 2 + entries * uint32_t(tgahost::kDeveloperEntrySize);
    const uint32_t extension = profileAt + uint32_t(profile.size());
    const uint32_t footer = extension + 9;
    Bytes file(footer + tgahost::kTgaFooterSize, 0);
    file[header::kImageType] = tgahost::kTgaKindTrueColor;
    PutU16(&file, header::kWidth, 1);
    PutU16(&file, header::kHeight, 1);
    file[header::kPixelDepth] = 24;
    PutU16(&file, directory, entries);
    // The tag, the data's offset and its size, one after the other; the first tag is not ours.
    for (uint32_t entry = 0; entry < entries; ++entry) {
        const size_t at = directory + 2 + entry * tgahost::kDeveloperEntrySize;
        PutU16(&file, at, entry == 0 ? 7 : tgahost::kTgaIccProfileTag);
        PutU32(&file, at + 2, entry == 0 ? extension : profileAt);
        PutU32(&file, at + 6, entry == 0 ? 1 : uint32_t(profile.size()));
    }
    std::memcpy(file.data() + profileAt, profile.data(), profile.size());
    PutU32(&file, footer + tgahost::kFooterExtensionOffset, extension);
    PutU32(&file, footer + tgahost::kFooterDeveloperOffset, directory);
    const size_t signature = std::strlen(tgahost::kTgaFooterSignature);
    std::memcpy(file.data() + footer + tgahost::kFooterSignature, tgahost::kTgaFooterSignature,
                signature);
    file[footer + tgahost::kFooterSignature + signature] = '.';

    tgahost::Host host(tgatest::LoadedPlugin().entry());
    tgahost::Instance instance;
    tgatest::TempFile temp(file);
    struct Discard : tgahost::RowSink {
        void Chunk(int, int, const uint8_t*, size_t) override {}
    } sink;
    tgahost::ReadInfo read;
    ASSERT_EQ(tgahost::ReadImage(host, instance, temp.handle(), sink, &read), 0);
    ASSERT_EQ(read.optionsRecord.size(), sizeof(tga::TargaInfoRecord));
    tga::TargaInfoRecord record;
    std::memcpy(&record, read.optionsRecord.data(), sizeof record);
    EXPECT_EQ(record.footerOffset, footer) << "the signature found where the kit put it";
    EXPECT_EQ(record.extensionOffset, extension);
    EXPECT_EQ(record.developerDirOffset, directory);
    EXPECT_EQ(read.profile, profile) << "the second entry read where the kit put it";
    tgatest::ExpectNothingLeft(host, instance);
}

}  // namespace
