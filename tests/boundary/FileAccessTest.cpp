// The file primitives and field readers on real files of the system.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/resource.h>

#include <csignal>
#endif
#include <cstdlib>
#include <string>
#include <vector>

#include "plugin/format/tga/TargaGlobals.h"
#include "plugin/format/tga/host/FileAccess.h"
#include "tests/support/LoadedPlugin.h"
#include "tests/support/TempFile.h"

namespace {

using tgatest::kErrBadParameters;
using tgatest::kErrEof;
using tgatest::kErrIo;

using tgatest::Access;
using tgatest::TempFile;

// Globals whose record names the file, as the field readers find it.
struct Reader {
    tga::HostFormatRecord record{};
    tga::TargaGlobals globals{};
    explicit Reader(const TempFile& file) {
        record.fileHandle = file.handle();
        // Points into this same object, so a copied Reader would still read through the original's
        // record.
        globals.record = &record;
    }
};

TEST(FileLength, MeasuresTheLowThirtyTwoBits) {
    TempFile empty;
    // A marker that differs from every expected length, so a call that leaves the output unwritten
    // is noticed.
    uint32_t length = 99;
    EXPECT_EQ(tga::GetFileLength(empty.handle(), &length), 0);
    EXPECT_EQ(length, 0u) << "an empty file has length 0";

    TempFile some({1, 2, 3, 4, 5});
    EXPECT_EQ(tga::GetFileLength(some.handle(), &length), 0);
    EXPECT_EQ(length, 5u);

    length = 99;
    EXPECT_EQ(tga::GetFileLength(-1, &length), kErrIo) << "a descriptor that is not open";
    EXPECT_EQ(length, 0u);
}

TEST(FileLength, LargeSparseFiles) {
    struct Case {
        const char* why;
        int64_t size;
        int16_t code;
        uint32_t length;
    };
    // Without the high part, a low half of 0xFFFFFFFF cannot be told from a failure, so such sizes
    // give kErrIo and length 0. For 2^32 + 5 the high half is simply dropped and 5 remains.
    const Case cases[] = {
        {"4 GiB + 5 reports 5", (int64_t(1) << 32) + 5, 0, 5},
        {"low 32 bits 0xFFFFFFFF is the failure value", (int64_t(1) << 33) - 1, kErrIo, 0},
        {"4 GiB less one is the failure value too", (int64_t(1) << 32) - 1, kErrIo, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TempFile file;
        // Sets the size without writing gigabytes of data; where the file system refuses, the
        // whole test is skipped, including the cases still to come.
        if (!file.Resize(c.size)) GTEST_SKIP() << "no sparse files here";
        uint32_t length = 99;
        EXPECT_EQ(tga::GetFileLength(file.handle(), &length), c.code);
        EXPECT_EQ(length, c.length);
        // With the high part asked for, every size is told apart from a failure.
        uint32_t high = 99;
        // For 2^33 - 1 this gives low 0xFFFFFFFF, high 1 and code 0, the size that failed above.
        EXPECT_EQ(tga::GetFileLength(file.handle(), &length, &high), 0);
        EXPECT_EQ(length, uint32_t(c.size));
        EXPECT_EQ(high, uint32_t(c.size >> 32));
    }
}

TEST(SeekFile, ModesAndDistances) {
    struct Case {
        const char* why;
        int16_t mode;
        uint32_t offset;
        int16_t code;
        int64_t position;  // from a start at 4 in a 10-byte file
    };
    // From position 4, the end mode gives 10 - 3 = 7 and the current mode 4 + 3 = 7. An unknown
    // mode still moves, 4 + 1 = 5, before it reports kErrBadParameters; if that move fails, kErrIo
    // wins and the position stays at 4.
    const Case cases[] = {
        {"from the start", tga::kSeekFromStart, 2, 0, 2},
        {"from the end", tga::kSeekFromEnd, uint32_t(-3), 0, 7},
        {"from the current position", tga::kSeekFromCurrent, 3, 0, 7},
        {"mode 0 moves from the current position", 0, 1, kErrBadParameters, 5},
        {"mode 4 moves from the current position", 4, 1, kErrBadParameters, 5},
        {"0x80000000 is a negative distance", tga::kSeekFromStart, 0x80000000, kErrIo, 4},
        {"before the start of the file", tga::kSeekFromCurrent, uint32_t(-5), kErrIo, 4},
        {"a bad mode whose move fails", 0, uint32_t(-5), kErrIo, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TempFile file(std::vector<uint8_t>(10, 0));
        // Starting away from 0 keeps a move from the start distinct from one from the current
        // position.
        file.Seek(4);
        EXPECT_EQ(tga::SeekFile(file.handle(), c.mode, c.offset), c.code);
        EXPECT_EQ(file.position(), c.position);
    }
}

TEST(ReadExact, FullShortAndFailedReads) {
    TempFile file({1, 2, 3});
    uint8_t bytes[8] = {};
    uint32_t count = 2;
    EXPECT_EQ(tga::ReadExact(file.handle(), &count, bytes), 0);
    EXPECT_EQ(count, 2u);

    // The first read took two of the three bytes, so only the byte 3 is left for a request of
    // five.
    count = 5;
    EXPECT_EQ(tga::ReadExact(file.handle(), &count, bytes), kErrEof);
    EXPECT_EQ(count, 1u) << "count is the bytes read";
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(file.position(), 3);

    count = 5;
    // The count tells the two failures apart: a short read lowers it to what arrived, a failed
    // call leaves it alone.
    EXPECT_EQ(tga::ReadExact(file.OpenAgain(Access::kWrite), &count, bytes), kErrIo)
        << "a handle that cannot read";
    EXPECT_EQ(count, 5u) << "a failed call keeps the count asked for";
}

TEST(WriteExact, FullShortAndFailedWrites) {
    TempFile file;
    const uint8_t bytes[20] = {};
    uint32_t count = 20;
    EXPECT_EQ(tga::WriteExact(file.handle(), &count, bytes), 0);
    EXPECT_EQ(count, 20u);

    count = 20;
    EXPECT_EQ(tga::WriteExact(file.OpenAgain(Access::kRead), &count, bytes), kErrIo)
        << "a handle that cannot write";
    EXPECT_EQ(count, 20u);

#if defined(_WIN32)
    GTEST_SKIP() << "Windows has no per-process file-size limit to cut a write short";
#else
    // A file-size limit makes the system complete a write only in part.
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    // A write that cannot go past the limit raises SIGXFSZ, whose default action ends the process;
    // ignored, the write just returns an error.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // The file already holds 20 bytes, so only 10 of the next 20 fit. Only the soft limit is
    // lowered, because an unprivileged process could not raise the hard one again.
    limited.rlim_cur = 30;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    count = 20;
    int16_t code = tga::WriteExact(file.handle(), &count, bytes);
    // The limit holds for the whole process, so it and the signal handler are put back before the
    // checks, which may themselves print or return early.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(code, kErrIo) << "a short write is a failure";
    EXPECT_EQ(count, 10u) << "count is the bytes written";
#endif
}

TEST(FieldReaders, LittleEndianWithoutSignExtension) {
    struct Case {
        const char* why;
        std::vector<uint8_t> bytes;
        int width;
        uint32_t value;
    };
    // The byte widths are 1, 2 and 4. With sign extension, the bytes 00 80 would come out as
    // 0xFFFF8000 instead of 0x8000, and a lone FF as 0xFFFFFFFF.
    const Case cases[] = {
        {"no sign extension, 16 bits", {0xFF, 0x7F}, 2, 0x7FFF},
        {"top bit of 16 bits", {0x00, 0x80}, 2, 0x8000},
        {"top bit of 8 bits", {0xFF}, 1, 0xFF},
        {"32 bits, least significant first", {0x01, 0x02, 0x03, 0x84}, 4, 0x84030201},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TempFile file(c.bytes);
        // A new reader for each case, since a failure left in result would carry over into the
        // next.
        Reader reader(file);
        uint32_t value = c.width == 1   ? tga::ReadU8(&reader.globals)
                         : c.width == 2 ? tga::ReadU16(&reader.globals)
                                        : tga::ReadU32(&reader.globals);
        EXPECT_EQ(reader.globals.result, 0);
        EXPECT_EQ(value, c.value);
    }
}

TEST(FieldReaders, FailuresAreSticky) {
    TempFile file({1, 2, 3});
    Reader reader(file);
    tga::ReadU32(&reader.globals);
    EXPECT_EQ(reader.globals.result, kErrEof) << "only three bytes were left";

    // Goes back to the first byte, so the next read succeeds and returns 1 while result still
    // holds the old error.
    file.Rewind();
    EXPECT_EQ(tga::ReadU8(&reader.globals), 1);
    EXPECT_EQ(reader.globals.result, kErrEof) << "a later success does not clear it";

    uint8_t bytes[2];
    // Swaps in a descriptor that is not open, to get a kind of failure other than the end of the
    // file.
    reader.record.fileHandle = -1;
    tga::ReadBytes(&reader.globals, bytes, 2);
    EXPECT_EQ(reader.globals.result, kErrIo) << "a newer failure replaces the older";
}

TEST(SwapBytes32, ReversesTheFourBytes) {
    EXPECT_EQ(tga::SwapBytes32(0x566F7074), 0x74706F56u);  // "Vopt"
    // Four different bytes, so swapping only within or only between the 16-bit halves would show.
    EXPECT_EQ(tga::SwapBytes32(0x01020304), 0x04030201u);
}

}  // namespace
