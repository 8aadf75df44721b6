// The rows of a save go to the file in large blocks: every byte is the encoder's, rows run
// across the blocks, and whatever ends write continue, all rows written are in the file when it
// returns. A file that takes only so many bytes (a pipe of fixed size that does not wait) shows
// a failed block write surfacing in write continue with the code a failed row write has.
#include <gtest/gtest.h>

#include <memory>

#include "plugin/format/tga/host/FileAccess.h"
#include "tests/support/TempFile.h"
#include "tests/write/WriteSupport.h"
#include "tgahost/kit/Selectors.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

using tgahost::Host;
using tgahost::Instance;
namespace field = tgahost::field;
using namespace tgatest;

using tgahost::kWriteContinue;
using tgahost::kWriteFinish;
using tgahost::kWriteStart;

constexpr size_t kBlock = tga::kWriteBlockBytes;  // the plug-in's block of gathered rows

// Row y of a save in file byte order, different in every row; runs in some rows.
Bytes FileRow(int y, int columns, int channels) {
    Bytes row(size_t(columns) * channels);
    uint32_t noise = uint32_t(y) * 2654435761u + 1;
    for (size_t i = 0; i < row.size(); ++i) {
        noise = noise * 1103515245 + 12345;
        row[i] = y % 3 == 0 && i / channels % 50 < 30 ? uint8_t(y) : uint8_t(noise >> 16);
    }
    return row;
}

// Selectors 14, 15 and 16 driven by hand, the host serving each row in file order itself.
class Gathered : public ::testing::Test {
  protected:
    Host host{LoadedPlugin().entry()};
    Instance instance;
    int served = 0;
    int abortAfterRow = -1;  // testAbort says stop after this row

    void TearDown() override { tgatest::ExpectNothingLeft(host, instance); }

    // The header and rows the file must hold, rows raw or as the encoder's packets.
    static Bytes Expected(int16_t rows, int16_t columns, int channels, bool rle, int upToRow) {
        const auto header = tgahost::WrittenTgaHeader(columns, rows, channels * 8, rle);
        Bytes file(header.begin(), header.end());
        for (int y = 0; y < upToRow; ++y) {
            const Bytes row = FileRow(y, columns, channels);
            const Bytes bytes = rle ? EncodeByDefinition(row, columns, channels) : row;
            file.insert(file.end(), bytes.begin(), bytes.end());
        }
        return file;
    }

    int16_t Save(intptr_t file, int16_t rows, int16_t columns, int channels, bool rle) {
        host.block().SetPointer(field::optionsHandle,
                                HandleWith(host, InfoRecordBytes(uint8_t(channels * 8), rle)));
        host.block().Set(field::colorMode, tgahost::kColorModeRgb);
        host.block().Set(field::rows, uint16_t(rows));
        host.block().Set(field::columns, uint16_t(columns));
        host.block().Set(field::imageChannels, uint16_t(channels));
        host.block().Set(field::fileHandle, uint64_t(file));
        auto serve = [this, columns, channels] {
            const Bytes row = FileRow(served++, columns, channels);
            std::copy(row.begin(), row.end(), host.block().GetPointer<uint8_t>(field::pixels));
            return int16_t(0);
        };
        host.requestArea = serve;
        host.testAbort = [this] { return served - 1 == abortAfterRow; };
        host.InstallProcedures();
        EXPECT_EQ(host.Call(instance, kWriteStart), 0);
        serve();
        const int16_t code = host.Call(instance, kWriteContinue);
        EXPECT_EQ(host.block().GetPointer<void>(field::pixels), nullptr);
        afterContinue = position(file);
        EXPECT_EQ(host.Call(instance, kWriteFinish), 0);
        host.DisposeHandle(host.block().GetPointer<void*>(field::optionsHandle));
        host.block().SetPointer(field::optionsHandle, nullptr);
        return code;
    }

    static int64_t position(intptr_t file) {
#if defined(_WIN32)
        (void)file;
        return -1;
#else
        return int64_t(lseek(int(file), 0, SEEK_CUR));
#endif
    }
    int64_t afterContinue = 0;  // the file's position when write continue returned
};

TEST_F(Gathered, RowsAcrossBlocksAreTheEncodersBytes) {
    struct SaveCase {
        const char* reason;
        int16_t rows, columns;
        int channels;
        bool rle;
    } cases[] = {
        {"24-bit rows that do not divide a block", 300, 997, 3, false},
        {"32-bit rows", 200, 1001, 4, false},
        {"run-length rows of every length", 400, 1203, 3, true},
        {"32-bit run-length rows", 300, 777, 4, true},
        {"rows longer than a block go to the file as they lie", 6, 12000, 4, false},
        {"a picture smaller than a block, all in the last write", 7, 50, 3, false},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.reason);
        TempFile file;
        served = 0;
        ASSERT_EQ(Save(file.handle(), c.rows, c.columns, c.channels, c.rle), 0);
        const Bytes expected = Expected(c.rows, c.columns, c.channels, c.rle, c.rows);
        if (c.rows > 10) {
            EXPECT_GT(expected.size(), 2 * kBlock);
        }
        const Bytes written = file.Contents();
        ASSERT_EQ(written.size(), expected.size());
        EXPECT_TRUE(written == expected);
#if !defined(_WIN32)
        EXPECT_EQ(afterContinue, int64_t(expected.size())) << "all bytes written in the call";
#endif
    }
}

TEST_F(Gathered, AbortedSaveHasItsRowsInTheFileWhenContinueReturns) {
    TempFile file;
    abortAfterRow = 40;
    EXPECT_EQ(Save(file.handle(), 300, 997, 3, false), kErrUserCanceled);
    EXPECT_TRUE(file.Contents() == Expected(300, 997, 3, false, 41));
}

#if !defined(_WIN32)
// The write end of a pipe that holds about `capacity` bytes and does not wait: a write beyond
// that is cut short, as on a full disk.
struct FullPipe {
    int read = -1, write = -1;
    size_t capacity = 0;
    FullPipe() {
        int ends[2];
        if (pipe(ends) != 0) return;
        read = ends[0];
        write = ends[1];
        const int size = fcntl(write, F_SETPIPE_SZ, 65536);
        capacity = size > 0 ? size_t(size) : 0;
        fcntl(write, F_SETFL, fcntl(write, F_GETFL) | O_NONBLOCK);
        fcntl(read, F_SETFL, fcntl(read, F_GETFL) | O_NONBLOCK);
    }
    ~FullPipe() {
        close(read);
        close(write);
    }
    Bytes Drain() const {
        Bytes out(capacity + 1);
        const ssize_t got = ::read(read, out.data(), out.size());
        out.resize(got > 0 ? size_t(got) : 0);
        return out;
    }
};

TEST_F(Gathered, BlockThatCannotBeWrittenFailsWriteContinueWithIo) {
    struct FailCase {
        const char* reason;
        int16_t rows, columns;
        int abortAfter;
        int16_t code;
    } cases[] = {
        {"a full block is cut short", 300, 997, -1, kErrIo},
        {"the last, partly filled block is cut short", 30, 997, -1, kErrIo},
        {"cut short after an abort: the failed write comes first", 300, 997, 25, kErrIo},
        {"an abort before anything failed keeps its code", 300, 997, 5, kErrUserCanceled},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.reason);
        FullPipe full;
        ASSERT_GE(full.capacity, size_t(4096));
        served = 0;
        abortAfterRow = c.abortAfter;
        const int rowsMeant = c.abortAfter >= 0 ? c.abortAfter + 1 : c.rows;
        const Bytes expected = Expected(c.rows, c.columns, 3, false, rowsMeant);
        ASSERT_EQ(expected.size() > full.capacity, c.code == kErrIo) << "the case is not meant";
        EXPECT_EQ(Save(full.write, c.rows, c.columns, 3, false), c.code);
        // The file holds the bytes it took, all of them when it took them all, and they are the
        // first bytes of the picture. (A pipe keeps its bytes in pages, so it takes a little less
        // than its capacity when the writes do not fill its pages.)
        const Bytes written = full.Drain();
        if (c.code == kErrIo) {
            EXPECT_LT(written.size(), expected.size());
            EXPECT_GT(written.size(), full.capacity / 2);
        } else {
            EXPECT_EQ(written.size(), expected.size());
        }
        EXPECT_TRUE(std::equal(written.begin(), written.end(), expected.begin()));
    }
}
#endif

}  // namespace
