// The program's statement of the reader's rules, which explains in words why the plug-in refused
// a file, held against the plug-in itself: over the header check's table of cases, and over
// files cut short on every row path, the statement must name a rule exactly where the plug-in
// refuses, with the plug-in's code, and in words of its own rather than the code's meaning.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/support/HeaderCases.h"
#include "tests/support/LoadedPlugin.h"
#include "tests/support/TempFile.h"
#include "tests/support/TgaBuilder.h"
#include "tgahost/cli/commands/Refusal.h"
#include "tgahost/cli/commands/ResultText.h"
#include "tgahost/kit/Read.h"
#include "tgahost/kit/TgaFile.h"

namespace {

using tgatest::Bytes;
using tgatest::TgaBuilder;
namespace row_path = tgahost::row_path;

// The plug-in's header as the file stores it, by the kit's offsets.
Bytes HeaderBytes(const tga::TgaHeader& h) {
    namespace at = tgahost::tga_header;
    Bytes bytes(at::kSize, 0);
    auto word = [&bytes](size_t offset, uint16_t value) {
        bytes[offset] = uint8_t(value);
        bytes[offset + 1] = uint8_t(value >> 8);
    };
    bytes[at::kIdLength] = h.idLength;
    bytes[at::kColorMapType] = h.colorMapType;
    bytes[at::kImageType] = h.imageType;
    word(at::kFirstEntry, h.colorMapFirst);
    word(at::kMapLength, h.colorMapLength);
    bytes[at::kEntryBits] = h.colorMapEntryBits;
    word(at::kWidth, uint16_t(h.width));
    word(at::kHeight, uint16_t(h.height));
    bytes[at::kPixelDepth] = h.pixelDepth;
    bytes[at::kDescriptor] = h.descriptor;
    return bytes;
}

// What the plug-in answers a read of the whole file.
int16_t PluginAnswer(const tgatest::TempFile& file) {
    tgahost::Host host(tgatest::LoadedPlugin().entry());
    tgahost::Instance instance;
    struct Discard : tgahost::RowSink {
        void Chunk(int, int, const uint8_t*, size_t) override {}
    } sink;
    const int16_t result = tgahost::ReadImage(host, instance, file.handle(), sink);
    tgatest::ExpectNothingLeft(host, instance);
    return result;
}

// The statement agrees with the plug-in on `file`: no rule where it reads the file; where it
// refuses, the rule it applied, by its code, told in words that are not the code's meaning.
// Returns the plug-in's answer.
int16_t ExpectAgreement(const Bytes& bytes) {
    tgatest::TempFile file(bytes);
    const int16_t answer = PluginAnswer(file);
    const std::optional<tgahost::cli::BrokenRule> rule =
        tgahost::cli::FirstBrokenRule(file.handle());
    if (answer == 0) {
        EXPECT_FALSE(rule) << "a rule the plug-in does not apply: " << rule->words;
        return answer;
    }
    EXPECT_TRUE(rule) << "the plug-in refused the file with " << answer << ", no rule named";
    if (!rule) return answer;
    EXPECT_EQ(rule->code, answer) << rule->words;
    EXPECT_FALSE(rule->words.empty());
    EXPECT_NE(rule->words, tgahost::cli::ResultWords(answer)) << "words of its own";
    const tgahost::cli::Refusal refusal = tgahost::cli::ExplainRefusal(file.handle(), answer);
    EXPECT_EQ(refusal.words, rule->words) << "the words that the user is given";
    return answer;
}

// What each broken header rule is about, which the words name.
const std::map<tga::HeaderFault, std::string> kSubject = {
    {tga::HeaderFault::kColorMapType, "colour-map type"},
    {tga::HeaderFault::kImageType, "image type"},
    {tga::HeaderFault::kWidth, "width"},
    {tga::HeaderFault::kHeight, "height"},
    {tga::HeaderFault::kPixelDepth, "-bit"},
    {tga::HeaderFault::kNoColorMap, "without a colour map"},
    {tga::HeaderFault::kMapWithoutBytes, "0 bits"},
    {tga::HeaderFault::kMapWithoutEntries, "no entries"},
    {tga::HeaderFault::kMapEntrySize, "entries of"},
};

// The header rules alone, then each case as a whole file with its colour map and pixel data
// read by the plug-in.
TEST(RefusalRules, TheHeaderCheckTable) {
    const std::vector<tgatest::HeaderCase> cases = tgatest::HeaderCases();
    int refused = 0;
    for (const tgatest::HeaderCase& c : cases) {
        SCOPED_TRACE(c.why);
        const Bytes header = HeaderBytes(c.header);
        const std::optional<tgahost::cli::BrokenRule> rule =
            tgahost::cli::BrokenHeaderRule(tgahost::DecodeTgaHeader(header.data()));
        ASSERT_EQ(rule.has_value(), c.fault != tga::HeaderFault::kNone)
            << (rule ? rule->words : "no rule");
        if (rule) {
            ++refused;
            EXPECT_EQ(rule->code, c.code) << rule->words;
            EXPECT_NE(rule->words.find(kSubject.at(c.fault)), std::string::npos)
                << "the rule broken: " << rule->words;
        }
        // The file: the header, the colour map the header gives, and pixel data for all of it.
        Bytes file = header;
        if (c.header.colorMapType == 1) {
            file.resize(file.size() +
                        size_t((c.header.colorMapEntryBits + 7) / 8) * c.header.colorMapLength);
        }
        const int pixels = std::max(1, int(c.header.width)) * std::max(1, int(c.header.height));
        // Zeros are raw packets of one pixel where the data are run-length encoded.
        const uint32_t pixelBytes = row_path::FileBytesOf(
            uint8_t(c.header.imageType & ~tgahost::kTgaRleTypeOffset), c.header.pixelDepth);
        file.resize(file.size() + size_t(pixels) * (pixelBytes + 1));
        const int16_t answer = ExpectAgreement(file);
        if (c.fault != tga::HeaderFault::kNone) {
            EXPECT_EQ(answer, c.code);
        }
    }
    EXPECT_GE(refused, 9) << "every rule of the check broken by some case";
}

struct Kind {
    std::string name;
    uint8_t type;  // uncompressed
    uint8_t depth;
    uint8_t bytes;  // of a pixel in the file
};

// Every kind and depth the reader takes, from the kit's table of its rows.
std::vector<Kind> Kinds() {
    std::vector<Kind> kinds;
    for (const row_path::KindPath& row : row_path::kKindPaths) {
        kinds.push_back(
            {"image kind " + std::to_string(row.kind) + ", " + std::to_string(row.depth) + " bits",
             row.kind, row.depth, row.fileBytes});
    }
    return kinds;
}

TgaBuilder Image(const Kind& kind, bool rle, uint8_t descriptor) {
    TgaBuilder builder;
    builder.Type(uint8_t(kind.type + (rle ? 8 : 0))).Depth(kind.depth).Size(5, 3);
    builder.Descriptor(descriptor);
    if (kind.type == 1) builder.Map(0, 4, 24, Bytes(12, 70));
    return builder;
}

// Run-length data for 15 pixels of `bytes` each: a run of 4, a raw packet of 3, a run of 8.
Bytes Packets(int bytes) {
    Bytes data = {0x83};
    data.insert(data.end(), size_t(bytes), 1);
    data.push_back(0x02);
    data.insert(data.end(), size_t(3 * bytes), 2);
    data.push_back(0x87);
    data.insert(data.end(), size_t(bytes), 3);
    return data;
}

// Every kind on every path, cut short at several places: inside the colour map, where the
// pixel data begin, inside a row, at a row's end, a byte before the end; run-length data inside
// a packet's header, value and raw pixels, and packets that stop at the footer.
TEST(RefusalRules, FilesCutShortOnEveryRowPath) {
    std::map<row_path::Path, int> refusedOn;
    for (const Kind& kind : Kinds()) {
        const int bytes = kind.bytes;
        const int rowBytes = 5 * bytes;
        const int start = 18 + (kind.type == 1 ? 12 : 0);
        for (uint8_t descriptor : {uint8_t(0x00), uint8_t(0x20), uint8_t(0x10), uint8_t(0x30)}) {
            const bool rightToLeft = (descriptor & tgahost::kTgaRightToLeft) != 0;
            // Uncompressed.
            const Bytes whole =
                Image(kind, false, descriptor).Pixels(Bytes(3 * rowBytes, 5)).Build();
            const row_path::Path plain =
                row_path::PathOf(kind.type, kind.depth, false, rightToLeft);
            ASSERT_NE(plain, row_path::Path::kNone);
            std::vector<int> cuts = {start, start + rowBytes / 2, start + rowBytes,
                                     start + 3 * rowBytes - 1};
            if (kind.type == 1) cuts.push_back(start - 5);
            for (int cut : cuts) {
                SCOPED_TRACE(std::string(kind.name) + ", descriptor " + std::to_string(descriptor) +
                             ", cut at " + std::to_string(cut));
                const int16_t answer = ExpectAgreement(Bytes(whole.begin(), whole.begin() + cut));
                EXPECT_NE(answer, 0);
                if (cut >= start) {
                    EXPECT_EQ(answer, row_path::TruncationCode(plain));
                }
                refusedOn[plain] += answer != 0;
            }
            // The rows and, after them, an area that the footer names: read whole.
            EXPECT_EQ(ExpectAgreement(whole), 0);
            EXPECT_EQ(ExpectAgreement(Image(kind, false, descriptor)
                                          .Pixels(Bytes(3 * rowBytes, 5))
                                          .Tag(7, {1, 2, 3})
                                          .Build()),
                      0);
            // Rows cut short before areas that a footer names. What the footer calls an area
            // with no area there is pixel data; the footer never is, nor an area truly there
            // (its size field holds its size), on every path alike.
            for (size_t area : {size_t(3 * rowBytes), size_t(2)}) {
                for (bool truly : {false, true}) {
                    SCOPED_TRACE(std::string(kind.name) + ", descriptor " +
                                 std::to_string(descriptor) + ", an area of " +
                                 std::to_string(area) + " bytes after a row" +
                                 (truly ? ", truly one" : ", in name only"));
                    Bytes bytes(area, 6);
                    if (truly) {
                        bytes[0] = uint8_t(area);  // the size field, 16 bits
                        bytes[1] = 0;
                    }
                    const int16_t answer = ExpectAgreement(Image(kind, false, descriptor)
                                                               .Pixels(Bytes(size_t(rowBytes), 5))
                                                               .Extension(bytes)
                                                               .Build());
                    const bool holdsTheRows = !truly && rowBytes + area >= size_t(3 * rowBytes);
                    EXPECT_EQ(answer, holdsTheRows ? 0 : tgahost::kErrReadData);
                    refusedOn[plain] += answer != 0;
                }
            }

            // Run-length encoded.
            const Bytes packets = Packets(bytes);
            const Bytes encoded = Image(kind, true, descriptor).Pixels(packets).Build();
            EXPECT_EQ(ExpectAgreement(encoded), 0);
            std::vector<size_t> rleCuts = {0,
                                           1,
                                           size_t(bytes) / 2 + 1,
                                           size_t(bytes) + 1,
                                           size_t(bytes) + 3,
                                           packets.size() - 1};
            for (size_t cut : rleCuts) {
                SCOPED_TRACE(std::string(kind.name) + " run-length, descriptor " +
                             std::to_string(descriptor) + ", packets cut at " +
                             std::to_string(cut));
                const Bytes data(packets.begin(), packets.begin() + int64_t(cut));
                for (bool footer : {false, true}) {
                    TgaBuilder builder = Image(kind, true, descriptor).Pixels(data);
                    if (footer) builder.Footer();
                    const int16_t answer = ExpectAgreement(builder.Build());
                    EXPECT_EQ(answer, tgahost::kErrReadData);
                    refusedOn[row_path::Path::kRle] += answer != 0;
                }
                // What the footer calls an extension area, with none there, is taken as packets
                // up to the footer: zeros are raw packets of one pixel, enough of them to end
                // the image. An extension area truly there ends the packets.
                Bytes area(size_t(15 * (bytes + 1)), 0);
                EXPECT_EQ(ExpectAgreement(
                              Image(kind, true, descriptor).Pixels(data).Extension(area).Build()),
                          0);
                area[0] = uint8_t(area.size());  // the size field's low byte; the high one is 0
                EXPECT_EQ(ExpectAgreement(
                              Image(kind, true, descriptor).Pixels(data).Extension(area).Build()),
                          tgahost::kErrReadData);
            }
        }
    }
    for (row_path::Path path :
         {row_path::Path::kDirect, row_path::Path::kConverted, row_path::Path::kRle}) {
        EXPECT_GT(refusedOn[path], 0) << "files cut short on path " << int(path);
    }
}

}  // namespace
