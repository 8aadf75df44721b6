// The kit's copies of the plug-in's numbers, one row each beside the plug-in's own: selectors,
// result codes, the file's header and footer, the parameter block, the info record in both its
// layouts, the suites' entries and the reader's working sizes; and the fuzz targets' copy of the
// encoder's rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <set>
#include <string>

#include "fuzz/rle/RleRule.h"
#include "plugin/format/tga/Selectors.h"
#include "plugin/format/tga/TargaGlobals.h"
#include "plugin/format/tga/dialog/HostUiSuite.h"
#include "plugin/format/tga/host/FileAccess.h"
#include "plugin/format/tga/host/HostFormatRecord.h"
#include "plugin/format/tga/host/HostSuites.h"
#include "plugin/format/tga/host/ResultCodes.h"
#include "plugin/format/tga/read/InfoRecord.h"
#include "plugin/format/tga/read/PixelKind.h"
#include "plugin/format/tga/read/TgaLayout.h"
#include "plugin/format/tga/write/EncodeRleRow.h"
#include "tgahost/kit/Host.h"
#include "tgahost/kit/ParamBlock.h"
#include "tgahost/kit/PropertyList.h"
#include "tgahost/kit/ResultCodes.h"
#include "tgahost/kit/Selectors.h"
#include "tgahost/kit/Suites.h"
#include "tgahost/kit/TgaFile.h"
#include "tgahost/kit/UiSuite.h"

namespace {

namespace field = tgahost::field;
namespace header = tgahost::tga_header;
namespace info = tgahost::info_record;
namespace old_info = tgahost::old_info_record;
namespace reader = tgahost::reader;

// Compares constants that the test kit and the fuzz targets hold on their own with the plug-in's
// constants, so that a change made on one side alone fails a test. Most tests list pairs of
// numbers as rows and hand them to ExpectSame, which reports each unequal pair by name. The
// parameter block has its own table of offsets and widths, and the reader's sizes and row paths
// are worked out from the plug-in's table of pixel kinds. The tests read only constants and write
// no shared state, so they may run in any order.
struct Copy {
    const char* name;
    // 64 bits with a sign take negative result codes and unsigned 32-bit values alike without
    // change. An unsigned 0xFFFFFFFF on one side becomes 4294967295 and a signed -1 on the other
    // stays -1, so the two do not pass as equal.
    int64_t kit;
    int64_t plugin;
};

// The check in the loop is an EXPECT, not an ASSERT, so a wrong row does not hide the rows after
// it: one run shows every number that has drifted.
void ExpectSame(std::initializer_list<Copy> copies) {
    for (const Copy& copy : copies) {
        // All callers share the one check below, so its line number does not tell which row
        // failed. The trace adds the row's name and ends with the pass through the loop.
        SCOPED_TRACE(copy.name);
        EXPECT_EQ(copy.kit, copy.plugin) << "the kit's copy of " << copy.name;
    }
}

// Rows are paired by hand. A selector added to either side is compared only once it has a row
// here.
TEST(Copies, Selectors) {
    ExpectSame({
        {"read prepare", tgahost::kReadPrepare, tga::kSelectorReadPrepare},
        {"read start", tgahost::kReadStart, tga::kSelectorReadStart},
        {"read continue", tgahost::kReadContinue, tga::kSelectorReadContinue},
        {"read finish", tgahost::kReadFinish, tga::kSelectorReadFinish},
        {"options prepare", tgahost::kOptionsPrepare, tga::kSelectorOptionsPrepare},
        {"options start", tgahost::kOptionsStart, tga::kSelectorOptionsStart},
        {"estimate prepare", tgahost::kEstimatePrepare, tga::kSelectorEstimatePrepare},
        {"estimate start", tgahost::kEstimateStart, tga::kSelectorEstimateStart},
        {"write prepare", tgahost::kWritePrepare, tga::kSelectorWritePrepare},
        {"write start", tgahost::kWriteStart, tga::kSelectorWriteStart},
        {"write continue", tgahost::kWriteContinue, tga::kSelectorWriteContinue},
        {"write finish", tgahost::kWriteFinish, tga::kSelectorWriteFinish},
    });
}

// The other tests state the codes they expect by the kit's names, as HeaderCases does through
// LoadedPlugin.h. These rows tie those names to the values that the plug-in itself uses.
TEST(Copies, ResultCodes) {
    ExpectSame({
        {"pixel data ran out", tgahost::kErrReadData, tga::kErrReadData},
        {"input or output failed", tgahost::kErrIo, tga::kErrIo},
        {"end of file", tgahost::kErrEof, tga::kErrEof},
        {"no memory", tgahost::kErrMemFull, tga::kErrMemFull},
        {"no handle's memory", tgahost::kErrNilHandle, tga::kErrNilHandle},
        {"cancelled", tgahost::kErrUserCanceled, tga::kErrUserCanceled},
        {"bad parameters", tgahost::kErrBadParameters, tga::kErrBadParameters},
        {"cannot read", tgahost::kErrCannotRead, tga::kErrCannotRead},
    });
}

// TgaBuilder places header bytes by the kit's offsets. If one of them differed from the plug-in's,
// a built file would carry its value in a byte that the plug-in takes for another field, and tests
// far from here would fail for no visible reason.
TEST(Copies, FileHeader) {
    ExpectSame({
        {"header size", header::kSize, tga::kTgaHeaderSize},
        {"ID length at", header::kIdLength, tga::kHeaderIdLength},
        {"colour map type at", header::kColorMapType, tga::kHeaderColorMapType},
        {"image type at", header::kImageType, tga::kHeaderImageType},
        {"first entry at", header::kFirstEntry, tga::kHeaderFirstEntry},
        {"map length at", header::kMapLength, tga::kHeaderMapLength},
        {"entry bits at", header::kEntryBits, tga::kHeaderEntryBits},
        {"width at", header::kWidth, tga::kHeaderWidth},
        {"height at", header::kHeight, tga::kHeaderHeight},
        {"pixel depth at", header::kPixelDepth, tga::kHeaderPixelDepth},
        {"descriptor at", header::kDescriptor, tga::kHeaderDescriptor},
        {"first run-length type", tgahost::kTgaFirstRleType, tga::kTgaFirstRleType},
        {"run-length type offset", tgahost::kTgaRleTypeOffset, tga::kTgaRleTypeOffset},
        {"colour-mapped kind", tgahost::kTgaKindColorMapped, tga::kTgaKindColorMapped},
        {"true-colour kind", tgahost::kTgaKindTrueColor, tga::kTgaKindTrueColor},
        {"grey kind", tgahost::kTgaKindGrey, tga::kTgaKindGrey},
        {"right-to-left bit", tgahost::kTgaRightToLeft, tga::kTgaRightToLeft},
        {"top-to-bottom bit", tgahost::kTgaTopToBottom, tga::kTgaTopToBottom},
        {"largest side", tgahost::kTgaLargestDimension, tga::kTgaLargestDimension},
        {"colour-map indexes", tgahost::kTgaColorMapIndexes, tga::kTgaColorMapIndexes},
    });
}

// Where the fields of the footer and the developer directory lie is checked by a read, in
// ReadFactsTest.cpp: the plug-in reads them in turn and names no offset.
TEST(Copies, FileFooter) {
    // A developer entry is a 2-byte tag, a 4-byte offset and a 4-byte size. TgaBuilder counts on
    // the same 10 bytes when it works out where the tags' data begin: with two tags they start 2 +
    // 10 * 2 = 22 bytes after the start of the directory.
    ExpectSame({
        {"footer size", tgahost::kTgaFooterSize, tga::kTgaFooterSize},
        {"ICC profile tag", tgahost::kTgaIccProfileTag, tga::kTgaIccProfileTag},
        {"extension area size", tgahost::kTgaExtensionAreaSize, tga::kTgaExtensionAreaSize},
        {"developer entry size", tgahost::kDeveloperEntrySize, tga::kTgaDeveloperEntrySize},
    });
    // Made a std::string so that the characters are compared; two plain character arrays would be
    // compared by address.
    EXPECT_EQ(std::string(tgahost::kTgaFooterSignature), tga::kFooterSignature);
    // sizeof counts the array's closing zero, hence the 1 taken off: 16 characters have a sizeof
    // of 17. This works only while the kit's signature is an array, since for a pointer sizeof
    // would give the pointer's size. The full stop and the zero byte that follow in a file are not
    // part of this length; TgaBuilder adds them by itself.
    EXPECT_EQ(sizeof tgahost::kTgaFooterSignature - 1, size_t(tga::kFooterSignatureLength));
}

// Each field of the kit's table at the plug-in member's offset and of its width.
struct FieldCopy {
    // The kit's field brings its own name, offset and width, so a row needs no separate text for
    // its failure message.
    tgahost::Field kit;
    size_t offset;
    size_t width;
};
// Expands to two initialisers with a comma between them, which fill offset and width of a
// FieldCopy row. Parentheses around the pair would turn it into one value and leave width unset.
#define MEMBER(name) offsetof(tga::HostFormatRecord, name), sizeof(tga::HostFormatRecord::name)
// The kit lists the four sides of the area as fields of their own, while the plug-in keeps them in
// one HostRect. The offset is therefore the sum of two: were pixelArea at 100 and the side 4 bytes
// into the rectangle, the row would hold 104.
#define AREA(name)                                                              \
    offsetof(tga::HostFormatRecord, pixelArea) + offsetof(tga::HostRect, name), \
        sizeof(tga::HostRect::name)
// The order of the rows does not matter, as each is checked by itself. A field added to the kit's
// table needs a row here, or ParameterBlock reports it as missing.
const FieldCopy kFields[] = {
    {field::testAbort, MEMBER(testAbort)},
    {field::showProgress, MEMBER(showProgress)},
    {field::bufferSpace, MEMBER(bufferSpace)},
    {field::minBytesNeeded, MEMBER(minBytesNeeded)},
    {field::maxBytesNeeded, MEMBER(maxBytesNeeded)},
    {field::fileHandle, MEMBER(fileHandle)},
    {field::colorMode, MEMBER(colorMode)},
    {field::rows, MEMBER(rows)},
    {field::columns, MEMBER(columns)},
    {field::bitsPerChannel, MEMBER(bitsPerChannel)},
    {field::imageChannels, MEMBER(imageChannels)},
    {field::resolutionX, MEMBER(resolutionX)},
    {field::resolutionY, MEMBER(resolutionY)},
    {field::paletteRed, MEMBER(paletteRed)},
    {field::paletteGreen, MEMBER(paletteGreen)},
    {field::paletteBlue, MEMBER(paletteBlue)},
    {field::pixels, MEMBER(pixels)},
    {field::areaTop, AREA(top)},
    {field::areaLeft, AREA(left)},
    {field::areaBottom, AREA(bottom)},
    {field::areaRight, AREA(right)},
    {field::firstChannel, MEMBER(firstChannel)},
    {field::lastChannel, MEMBER(lastChannel)},
    {field::pixelStride, MEMBER(pixelStride)},
    {field::rowStride, MEMBER(rowStride)},
    {field::channelStride, MEMBER(channelStride)},
    {field::channelMap, MEMBER(channelMap)},
    {field::hostSignature, MEMBER(hostSignature)},
    {field::hostCallback, MEMBER(hostCallback)},
    {field::acceptedModes, MEMBER(acceptedModes)},
    {field::optionsHandle, MEMBER(optionsHandle)},
    {field::profileHandle, MEMBER(profileHandle)},
    {field::profileSize, MEMBER(profileSize)},
    {field::bufferSuite, MEMBER(bufferSuite)},
    {field::handleSuite, MEMBER(handleSuite)},
    {field::requestArea, MEMBER(requestArea)},
    {field::basicSuite, MEMBER(basicSuite)},
};
#undef AREA
#undef MEMBER

TEST(Copies, ParameterBlock) {
    // Holds names as strings, so the lookup below compares text and not pointers. A field that has
    // two rows still counts once.
    std::set<std::string> checked;
    for (const FieldCopy& copy : kFields) {
        SCOPED_TRACE(copy.kit.name);
        // An equal offset is not enough: a 2-byte member taken as 4 bytes would bring in the two
        // bytes after it. Hence the check of the width as well.
        EXPECT_EQ(copy.kit.offset, copy.offset) << "offset";
        EXPECT_EQ(copy.kit.width, copy.width) << "width";
        checked.insert(copy.kit.name);
    }
    // Turns the check round, from the kit's table to the rows, so that a field without a row
    // cannot go unnoticed. It does not ask for members of the plug-in's record that the kit does
    // not name.
    for (const tgahost::Field& f : field::kAll)
        EXPECT_EQ(checked.count(f.name), 1u) << "the kit's field " << f.name << " has no row here";
    // The kit's block may be longer than the plug-in's record but not shorter, or the record's
    // last members would lie beyond its end.
    EXPECT_GE(tgahost::kParamBlockSize, sizeof(tga::HostFormatRecord)) << "room for every field";
    ExpectSame({
        {"grey scale", tgahost::kColorModeGrey, tga::kColorModeGrey},
        {"indexed colour", tgahost::kColorModeIndexed, tga::kColorModeIndexed},
        {"RGB colour", tgahost::kColorModeRgb, tga::kColorModeRgb},
    });
}

TEST(Copies, InfoRecord) {
    using Record = tga::TargaInfoRecord;
    // The kit's offsets are held against the compiler's layout of the struct, so a member that is
    // added, moved or padded differently shows up here. The last row reads the kit's text as a
    // number and swaps the plug-in's constant, so it checks the order of the signature's
    // characters as well as their values.
    ExpectSame({
        {"file size at", info::kFileSize, offsetof(Record, fileSize)},
        {"image ID offset at", info::kImageIdOffset, offsetof(Record, imageIdOffset)},
        {"colour map offset at", info::kColorMapOffset, offsetof(Record, colorMapOffset)},
        {"image data offset at", info::kImageDataOffset, offsetof(Record, imageDataOffset)},
        {"developer directory at", info::kDeveloperDirOffset, offsetof(Record, developerDirOffset)},
        {"extension offset at", info::kExtensionOffset, offsetof(Record, extensionOffset)},
        {"footer offset at", info::kFooterOffset, offsetof(Record, footerOffset)},
        {"image ID length at", info::kImageIdLength, offsetof(Record, imageIdLength)},
        {"colour map bytes at", info::kColorMapBytes, offsetof(Record, colorMapBytes)},
        {"image data bytes at", info::kImageDataBytes, offsetof(Record, imageDataBytes)},
        {"developer area bytes at", info::kDeveloperAreaBytes,
         offsetof(Record, developerAreaBytes)},
        {"extension area bytes at", info::kExtensionAreaBytes,
         offsetof(Record, extensionAreaBytes)},
        {"options chosen at", info::kOptionsChosen, offsetof(Record, optionsChosen)},
        {"bits per pixel at", info::kBitsPerPixel, offsetof(Record, bitsPerPixel)},
        {"signature at", info::kSignature, offsetof(Record, signature)},
        {"RLE flag at", info::kRleCompression, offsetof(Record, rleCompression)},
        {"record size", info::kSize, tga::kInfoRecordSize},
        {"no offset", info::kNoOffset, tga::kNoOffset},
        // The signature's characters in reading order, as the record stores them.
        {"signature", tgahost::TgaU32(reinterpret_cast<const uint8_t*>(info::kSignatureText)),
         tga::SwapBytes32(tga::kInfoRecordSignature)},
    });
}

TEST(Copies, EarlierInfoRecord) {
    using Record = tga::TargaInfoRecord60;
    // These five fields have rows in InfoRecord too, but against another record type, so a change
    // to one layout has to be followed in its own test. The size row also catches a change behind
    // the last field listed.
    ExpectSame({
        {"colour map bytes at", old_info::kColorMapBytes, offsetof(Record, colorMapBytes)},
        {"options chosen at", old_info::kOptionsChosen, offsetof(Record, optionsChosen)},
        {"bits per pixel at", old_info::kBitsPerPixel, offsetof(Record, bitsPerPixel)},
        {"signature at", old_info::kSignature, offsetof(Record, signature)},
        {"RLE flag at", old_info::kRleCompression, offsetof(Record, rleCompression)},
        {"record size", old_info::kSize, tga::kInfoRecord60Size},
    });
}

// A suite is a table of procedures reached by offset, so an offset that is one entry out would
// lead to a neighbouring procedure. Slot 7 goes through SlotOffset, which puts the kit's
// calculation to the test and not just a constant.
TEST(Copies, Suites) {
    namespace buffers = tgahost::buffer_suite;
    namespace handles = tgahost::handle_suite;
    namespace basic = tgahost::basic_suite;
    namespace ui = tgahost::ui_suite;
    // Default-made, so it holds the version and count that the kit uses unless a test changes
    // them. The count must equal kBufferSuiteMinProcs exactly; a larger default would fail too.
    const tgahost::BufferSuiteShape usable;
    ExpectSame({
        {"buffer suite version", usable.version, tga::kBufferSuiteVersion},
        {"buffer suite procedures", usable.procCount, tga::kBufferSuiteMinProcs},
        {"buffer suite: version", buffers::kVersion, offsetof(tga::HostBufferSuite, version)},
        {"buffer suite: count", buffers::kProcCount, offsetof(tga::HostBufferSuite, procCount)},
        {"buffer suite: first slot", buffers::kFirstSlot, offsetof(tga::HostBufferSuite, slot0)},
        {"buffer suite: slot 7", buffers::SlotOffset(7), offsetof(tga::HostBufferSuite, slot7)},
        {"buffer suite: lock", buffers::kLock, offsetof(tga::HostBufferSuite, lock)},
        {"buffer suite: free", buffers::kFree, offsetof(tga::HostBufferSuite, free)},
        {"buffer suite: allocate", buffers::kAllocate, offsetof(tga::HostBufferSuite, allocate)},
        {"buffer suite: size", buffers::kSize, sizeof(tga::HostBufferSuite)},
        {"handle suite: new", handles::kNewHandle, offsetof(tga::HostHandleSuite, newHandle)},
        {"handle suite: dispose", handles::kDisposeHandle,
         offsetof(tga::HostHandleSuite, disposeHandle)},
        {"handle suite: size entry", handles::kHandleSize,
         offsetof(tga::HostHandleSuite, handleSize)},
        {"handle suite: size", handles::kSize, sizeof(tga::HostHandleSuite)},
        {"basic suite: obtain", basic::kObtainSuite, offsetof(tga::HostBasicSuite, obtainSuite)},
        {"basic suite: relinquish", basic::kRelinquishSuite,
         offsetof(tga::HostBasicSuite, relinquishSuite)},
        {"basic suite: size", basic::kSize, sizeof(tga::HostBasicSuite)},
        {"UI suite: supplier", ui::kGetSupplier, offsetof(tga::HostUiSuite, getSupplier)},
        {"UI suite: entry never called", ui::kReserved, offsetof(tga::HostUiSuite, reserved8)},
        {"UI suite: parent node", ui::kGetParentNode, offsetof(tga::HostUiSuite, getParentNode)},
        {"UI suite: size", ui::kSize, sizeof(tga::HostUiSuite)},
        {"UI suite version", tgahost::kUiSuiteVersion, tga::kUiSuiteVersion},
        // The first character in the most significant byte, as the host's signature holds it.
        {"four-character code", tgahost::Code("ZVKC"), tga::FourCharCode("ZVKC")},
    });
    // Text does not fit a row of numbers, so the name is compared apart, by its characters.
    EXPECT_EQ(std::string(tgahost::kUiSuiteName), tga::kUiSuiteName);
}

TEST(Copies, ReaderSizes) {
    // A run-length file's carry buffer holds the longest carry of the widest packet value.
    uint32_t deepest = 0;
    // Both maxima are uint32_t because a Copy row is filled in braces, which refuse a conversion
    // that might lose values: a uint32_t variable always fits int64_t, a size_t variable does not.
    uint32_t widestRunValue = 0;
    for (const tga::PixelKind& kind : tga::kPixelKinds) {
        // The type is spelled out because std::max needs both arguments of one type, whatever the
        // type of the table's fields. Rows of 1, 3 and 4 bytes would leave 4 here.
        deepest = std::max<uint32_t>(deepest, kind.fileBytes);
        widestRunValue = std::max<uint32_t>(widestRunValue, kind.rleValueBytes);
    }
    // The first two plug-in values follow from the pixel table, so a wider kind added there makes
    // the kit's fixed sizes fail here. A change of the longest carry shows in two rows, its own
    // and the carry beyond a row, which is a multiple of it.
    ExpectSame({
        {"deepest pixel", reader::kLargestPixelBytes, deepest},
        {"carry beyond a row", reader::kCarryPacketBytes, widestRunValue * tga::kTgaLongestCarry},
        {"chunk target", reader::kChunkTarget, tga::kChunkTarget},
        {"read buffer", reader::kReadBufferSize, tga::kReadBufferSize},
        {"largest row", reader::kLargestRowBytes, tga::kLargestRowBytes},
        {"longest carry", reader::kLongestCarry, tga::kTgaLongestCarry},
    });
}

// The kit's copy of the row path and file bytes of each kind and depth, row for row the plug-in's
// table: every image kind, depth, row order and compression, including those the reader does not
// take.
TEST(Copies, RowPaths) {
    // The two sides have separate enum types. Matching them by name leaves each free to number its
    // paths as it likes.
    const auto kitPath = [](tga::RowPath path) {
        switch (path) {
            case tga::RowPath::kDirect:
                return tgahost::row_path::Path::kDirect;
            case tga::RowPath::kConverted:
                return tgahost::row_path::Path::kConverted;
            case tga::RowPath::kRle:
                return tgahost::row_path::Path::kRle;
        }
        // Reached by a plug-in path that has no case above. It then counts as no path, and the
        // comparison fails wherever the kit names one.
        return tgahost::row_path::Path::kNone;
    };
    int taken = 0;
    // Kinds 1 to 3 are the ones that images use; 0 and 4 lie just outside and check that both
    // sides turn down a kind they do not know.
    for (uint8_t kind = 0; kind <= 4; ++kind) {
        // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would
        // never end. Five kinds by 256 depths make 1280 pairs, each with four combinations of
        // compression and row order.
        for (int depth = 0; depth < 256; ++depth) {
            // Null when the plug-in's table has no such kind and depth. The kit must then answer 0
            // bytes and no path, which is what the checks below expect.
            const tga::PixelKind* row = tga::FindPixelKind(kind, uint8_t(depth));
            taken += row != nullptr;
            EXPECT_EQ(tgahost::row_path::FileBytesOf(kind, uint8_t(depth)),
                      row ? row->fileBytes : 0u)
                << "bytes of a file pixel of kind " << int(kind) << ", depth " << depth;
            for (bool rle : {false, true}) {
                for (bool rightToLeft : {false, true}) {
                    SCOPED_TRACE("kind " + std::to_string(kind) + ", depth " +
                                 std::to_string(depth) + (rle ? ", run-length" : "") +
                                 (rightToLeft ? ", right to left" : ""));
                    // PathOf is given the row itself, so the test for null has to come before the
                    // call.
                    const tgahost::row_path::Path expected =
                        row ? kitPath(tga::PathOf(*row, rle, rightToLeft))
                            : tgahost::row_path::Path::kNone;
                    // Compared as ints so that a failure prints plain numbers.
                    EXPECT_EQ(
                        int(tgahost::row_path::PathOf(kind, uint8_t(depth), rle, rightToLeft)),
                        int(expected));
                }
            }
        }
    }
    // Each row must be found for exactly one pair. A row of a kind above 4, or a second row for
    // the same kind and depth, would leave the count short.
    EXPECT_EQ(taken, int(std::size(tga::kPixelKinds))) << "every row of the plug-in's table met";
    // The scan compares answers only, so a surplus row in the kit's table that never changes an
    // answer would show up nowhere but in this count.
    EXPECT_EQ(std::size(tgahost::row_path::kKindPaths), std::size(tga::kPixelKinds));
}

// The rule that the fuzz targets hold the encoder's packets against.
TEST(Copies, FuzzRunLengthRule) {
    // Were these limits to drift apart, the fuzz targets would judge the encoder's packets by a
    // rule it does not follow. The longest run and the longest packet have separate rows because
    // the plug-in names them separately. EncodeRle in TgaBuilder.h is not covered here: it has its
    // own limit of 128 pixels for both kinds of packet.
    ExpectSame({
        {"longest run", tgafuzz::kRuleLongestRun, tga::kRunPixelsMax},
        {"longest packet", tgafuzz::kRuleLongestPacket, tga::kTgaPacketPixels},
        {"slack pixels per byte", tgafuzz::kRuleSlackPixelsPerByte, tga::kRleSlackPixelsPerByte},
    });
}

}  // namespace
