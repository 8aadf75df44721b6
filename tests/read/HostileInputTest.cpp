// Damaged files: every truncation and single-byte corruption of a few valid files ends with a
// defined code, never a crash, and leaves nothing held. Run under the sanitizers too.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tests/read/ReadHarness.h"

namespace {

using tgatest::Bytes;
using tgatest::EncodeRle;
using tgatest::ReadOutcome;
using tgatest::TgaBuilder;

// No damage may make the plug-in ask for more memory than the file can fill, nor cancel.
const int16_t kDefinedCodes[] = {0,
                                 tgatest::kErrReadData,
                                 tgatest::kErrEof,
                                 tgatest::kErrIo,
                                 tgatest::kErrCannotRead,
                                 tgatest::kErrBadParameters};

// Each value is held for period bytes, then moves on by 37 modulo 251, so neighbouring groups
// differ. With period 12 and 3-byte pixels that is four equal pixels in a row; in rows of 7, the
// second group covers pixels 4 to 7 and crosses into the next row. The period must not be 0.
Bytes Pattern(size_t count, int period) {
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = uint8_t((i / size_t(period)) * 37 % 251);
    return bytes;
}

struct ValidFile {
    const char* name;
    Bytes file;
};

// The files differ in type, depth, direction and trailing parts, so that damage reaches different
// paths of the reader. They are kept small because the tests below read each one again for every
// length and for several values of every byte.
std::vector<ValidFile> ValidFiles() {
    // Twenty entries of two bytes, used for indexes 3 to 22. The picture's own indexes are 0, 37,
    // 74, 111, 148, 185, 222 and 8, of which only 8 falls inside the map, and the file still has
    // to read with code 0.
    Bytes map16;
    for (int i = 0; i < 20; ++i)
        map16.insert(map16.end(), {uint8_t(i * 13), uint8_t(i * 3)});
    return {
        {"raw 24-bit with ID, extension area and footer", TgaBuilder()
                                                              .Size(5, 4)
                                                              .Id({'i', 'd'})
                                                              .Pixels(Pattern(60, 1))
                                                              .Extension(Bytes(12, 'e'))
                                                              .Build()},
        {"RLE 24-bit, bottom-up, runs across rows, profile in the developer area",
         TgaBuilder()
             .Type(10)
             .Size(7, 5)
             .Descriptor(0x00)
             .Pixels(EncodeRle(Pattern(105, 12), 3))
             .Tag(20, {1, 2, 3, 4, 5, 6})
             .Extension(Bytes(8, 'x'))
             .Build()},
        {"RLE colour-mapped, 16-bit map from index 3, right to left",
         TgaBuilder()
             .Type(9)
             .Depth(8)
             .Size(9, 4)
             .Descriptor(0x30)
             .Map(3, 20, 16, map16)
             .Pixels(EncodeRle(Pattern(36, 5), 1))
             .Build()},
        {"raw 16-bit right to left, no footer",
         TgaBuilder().Depth(16).Size(6, 3).Descriptor(0x10).Pixels(Pattern(36, 2)).Build()},
        {"RLE grey, narrow rows under long runs", TgaBuilder()
                                                      .Type(11)
                                                      .Depth(8)
                                                      .Size(2, 40)
                                                      .Pixels(EncodeRle(Pattern(80, 30), 1))
                                                      .Footer()
                                                      .Build()},
    };
}

// Damage may leave a file readable, so 0 counts as a defined code and the picture itself is not
// compared. The leak checks apply to success and failure alike, and being EXPECTs they let the
// remaining variants run.
void ExpectDefined(const Bytes& file, const std::string& what) {
    ReadOutcome outcome = tgatest::ReadThroughHost(file);
    bool defined = std::find(std::begin(kDefinedCodes), std::end(kDefinedCodes), outcome.code) !=
                   std::end(kDefinedCodes);
    EXPECT_TRUE(defined) << what << ": code " << outcome.code;
    EXPECT_EQ(outcome.liveHandles, 0u) << what;
    EXPECT_EQ(outcome.liveBuffers, 0u) << what;
}

// The baseline for the tests below: if a file were refused even undamaged, its damaged variants
// would mostly end at that same refusal and reach little of the reader.
TEST(HostileInput, ValidFilesAreReadable) {
    for (const ValidFile& valid : ValidFiles()) {
        SCOPED_TRACE(valid.name);
        EXPECT_EQ(tgatest::ReadThroughHost(valid.file).code, 0);
    }
}

TEST(HostileInput, EveryTruncation) {
    for (const ValidFile& valid : ValidFiles()) {
        SCOPED_TRACE(valid.name);
        // Starts with an empty file and stops one byte short of the full length, which the test
        // above covers.
        for (size_t length = 0; length < valid.file.size(); ++length) {
            ExpectDefined(Bytes(valid.file.begin(), valid.file.begin() + length),
                          "cut to " + std::to_string(length));
        }
    }
}

TEST(HostileInput, EverySingleByteCorruption) {
    for (const ValidFile& valid : ValidFiles()) {
        SCOPED_TRACE(valid.name);
        for (size_t at = 0; at < valid.file.size(); ++at) {
            const uint8_t original = valid.file[at];
            // The extremes, the two values on either side of the sign bit, and the original with
            // its lowest or highest bit flipped. They push counts, sizes and offsets to their
            // limits as well as just off their valid value.
            for (uint8_t value : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0x80), uint8_t(0x7F),
                                  uint8_t(original ^ 0x01), uint8_t(original ^ 0x80)}) {
                // An unchanged byte is no damage. An original 0x00 skips the first value and tries
                // 0x80 twice, which costs a read but does no harm.
                if (value == original) continue;
                Bytes damaged = valid.file;
                damaged[at] = value;
                ExpectDefined(damaged,
                              "byte " + std::to_string(at) + " = " + std::to_string(value));
            }
        }
    }
}

// Several bytes at once, drawn from a fixed start so that a failure can be replayed.
TEST(HostileInput, ManyBytesAtOnce) {
    // One generator serves all files and variants, so each variant depends on every draw before
    // it. To replay a failure, run the test from its start; an added draw or file changes the
    // variants that follow.
    std::mt19937 random(2024);
    for (const ValidFile& valid : ValidFiles()) {
        SCOPED_TRACE(valid.name);
        for (int variant = 0; variant < 400; ++variant) {
            Bytes damaged = valid.file;
            // Two to eight writes. Two may hit the same byte, or a write may repeat the value
            // already there, so fewer bytes may really change.
            int changes = 2 + int(random() % 7);
            for (int i = 0; i < changes; ++i) {
                damaged[random() % damaged.size()] = uint8_t(random());
            }
            // About one variant in four is also cut, to a length from 0 to one less than the full
            // size, so that damage and truncation meet.
            if (random() % 4 == 0) damaged.resize(random() % damaged.size());
            ExpectDefined(damaged, "variant " + std::to_string(variant));
        }
    }
}

}  // namespace
