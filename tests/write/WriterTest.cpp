// The writer through the loaded module, driven as the host drives a save: the bytes of the
// file, the row description handed to the host, the calls between rows and every way out.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "tests/support/TempFile.h"
#include "tests/write/WriteSupport.h"
#include "tgahost/kit/Selectors.h"

namespace {

using tgahost::Host;
using tgahost::Instance;
using tgahost::WriteImage;
using tgahost::WriteImageInfo;
namespace field = tgahost::field;
using namespace tgatest;

using tgahost::kWriteContinue;
using tgahost::kWriteFinish;
using tgahost::kWriteStart;

// Two ways to drive a save: Save runs a whole one through the host kit, while Describe followed by
// host.Call sends single selectors, so that a test can change the block between them. Options set
// with SetOptions stay in the block from one save to the next.
class Writer : public ::testing::Test {
  protected:
    Host host{LoadedPlugin().entry()};
    Instance instance;
    std::unique_ptr<TempFile> output = std::make_unique<TempFile>();

    // Each save of a test that makes several starts a file of its own.
    void FreshFile() { output = std::make_unique<TempFile>(); }
    const TempFile& file() const { return *output; }

    void TearDown() override { tgatest::ExpectNothingLeft(host, instance); }

    // Disposes of the record set before, so tests can call this in a loop without leaking handles.
    // An empty record stands for a host without options and leaves a null pointer in the block.
    void SetOptions(const Bytes& record) {
        if (auto old = host.block().GetPointer<void*>(field::optionsHandle)) {
            host.DisposeHandle(old);
        }
        host.block().SetPointer(field::optionsHandle,
                                record.empty() ? nullptr : HandleWith(host, record));
    }

    // Takes the source from the caller, who can refuse a row through it or look afterwards at
    // which rows were requested.
    int16_t Save(const Picture& picture, PictureSource& source) {
        return WriteImage(host, instance, file().handle(),
                          WriteImageInfo{picture.rows, picture.columns, picture.channels}, source);
    }
    int16_t Save(const Picture& picture) {
        PictureSource source(picture);
        return Save(picture, source);
    }

    // The image description a host puts into the block before write start.
    void Describe(int16_t rows, int16_t columns, uint16_t channels) {
        host.block().Set(field::colorMode, tgahost::kColorModeRgb);
        host.block().Set(field::rows, uint16_t(rows));
        host.block().Set(field::columns, uint16_t(columns));
        host.block().Set(field::imageChannels, channels);
        // The handle is that of the current output, so Describe has to come after FreshFile. In
        // the other order the block would still name the file that was replaced.
        host.block().Set(field::fileHandle, uint64_t(file().handle()));
    }

    size_t FileSize() const { return file().Contents().size(); }
};

// The first 18 bytes of a 640 x 480 file; each row is the host's row in file byte order.
struct HeaderCase {
    const char* reason;
    Bytes options;  // empty: no options handle
    Bytes header;
};

TEST_F(Writer, HeaderAndPixelsFollowTheSaveOptions) {
    // The expected header comes from the host kit, not from the plug-in. It takes columns before
    // rows, while MixedPicture below takes rows first.
    const auto header = [](int depth, bool rle) {
        const auto bytes = tgahost::WrittenTgaHeader(640, 480, depth, rle);
        return Bytes(bytes.begin(), bytes.end());
    };
    const Bytes raw24 = header(24, false);
    const Bytes rle24 = header(24, true);
    const Bytes raw32 = header(32, false);
    const Bytes rle32 = header(32, true);
    const HeaderCase cases[] = {
        {"24 bits uncompressed", InfoRecordBytes(24, 0), raw24},
        {"32 bits run-length encoded", InfoRecordBytes(32, 1), rle32},
        {"a record left by a 16-bit file gives 24 bits", InfoRecordBytes(16, 1), rle24},
        {"8 bits per pixel gives 32 bits", InfoRecordBytes(8, 0), raw32},
        {"0 bits per pixel gives 32 bits", InfoRecordBytes(0, 1), rle32},
        {"no options handle: 32 bits uncompressed", {}, raw32},
        {"a foreign signature: 32 bits uncompressed", InfoRecordBytes(24, 1, "Vopx"), raw32},
    };
    const Picture picture = MixedPicture(480, 640, 4);
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.reason);
        SetOptions(c.options);
        FreshFile();
        ASSERT_EQ(Save(picture), 0);
        const Bytes written = file().Contents();
        auto parts = TakeApart(written);
        // Parsing fails on a packet that crosses a row end, on missing bytes and on bytes left
        // over, so a value here already means that the file has exactly the rows its header
        // announces.
        ASSERT_TRUE(parts.has_value());
        EXPECT_EQ(parts->header, c.header);
        // The expected depth sets the number of channels to compare: 24 / 8 = 3 leaves the
        // picture's alpha out, 32 / 8 = 4 keeps it.
        EXPECT_EQ(parts->pixels, FilePixels(picture, c.header[16] / 8));
        // Only an uncompressed file has a size known in advance: 18 + 640 * 480 * 3 = 921618 bytes
        // at 24 bits and 1228818 at 32.
        if (c.header[2] == 2) {
            EXPECT_EQ(written.size(), 18 + 640 * 480 * size_t(c.header[16] / 8));
        }
    }
}

// Memory is asked for once per save, two handles, and never per row.
TEST_F(Writer, Uncompressed24BitFileOf640x480Is921618Bytes) {
    SetOptions(InfoRecordBytes(24, 0));
    // Lets the instance get its own block first, so that the count taken next covers the save
    // alone.
    host.Call(instance, 0);
    const int handlesBefore = host.newHandleCalls;
    const Picture picture = MixedPicture(480, 640, 3);
    ASSERT_EQ(Save(picture), 0);
    EXPECT_EQ(host.newHandleCalls - handlesBefore, 2);
    // The host's other way of handing out memory must stay unused as well, or the two handles
    // would not be the whole cost of a save.
    EXPECT_EQ(host.allocateCalls, 0);
    const Bytes written = file().Contents();
    ASSERT_EQ(written.size(), 921618u);
    EXPECT_EQ(Bytes(written.begin() + 18, written.end()), FilePixels(picture, 3));
}

TEST_F(Writer, RowIsDescribedInFileByteOrder) {
    struct DescriptionCase {
        const char* reason;
        uint16_t hostChannels;
        uint8_t bits;
        int16_t lastChannel;
    } cases[] = {
        {"a 4-channel host at 24 bits leaves its alpha out", 4, 24, 2},
        {"a 3-channel host at 32 bits", 3, 32, 3},
        {"a 4-channel host at 32 bits", 4, 32, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        SetOptions(InfoRecordBytes(c.bits, 0));
        // Two rows of five columns, yet the area expected below is a single row: top 0, bottom 1.
        Describe(2, 5, c.hostChannels);
        ASSERT_EQ(host.Call(instance, kWriteStart), 0);
        const int channels = c.bits / 8;
        const tgahost::ParamBlock& block = host.block();
        EXPECT_EQ(block.GetSigned(field::areaTop), 0);
        EXPECT_EQ(block.GetSigned(field::areaLeft), 0);
        EXPECT_EQ(block.GetSigned(field::areaBottom), 1);
        EXPECT_EQ(block.GetSigned(field::areaRight), 5);
        EXPECT_EQ(block.GetSigned(field::firstChannel), 0);
        EXPECT_EQ(block.GetSigned(field::lastChannel), c.lastChannel);
        EXPECT_EQ(block.GetSigned(field::pixelStride), channels);
        // The stride has no padding: 5 columns take 15 bytes at 24 bits and 20 at 32. It follows
        // the file's depth, not the host's channel count.
        EXPECT_EQ(block.GetSigned(field::rowStride), channels * 5);
        EXPECT_EQ(block.GetSigned(field::channelStride), 1);
        // Entry k is the place of host channel k within a pixel: red goes to byte 2, green to 1,
        // blue to 0 and alpha to 3. The host thus delivers rows in file order. The fourth entry is
        // 3 even when only three channels are asked for.
        const int16_t fileOrder[] = {2, 1, 0, 3};
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(block.ChannelMapEntry(k), fileOrder[k]);
        EXPECT_NE(block.GetPointer<void>(field::pixels), nullptr);
        // No rows are written here. Write finish directly after write start has to work too, and
        // it gives back the handles before the next case starts.
        EXPECT_EQ(host.Call(instance, kWriteFinish), 0);
    }
}

TEST_F(Writer, FourChannelHostAt24BitsWritesNoAlpha) {
    SetOptions(InfoRecordBytes(24, 1));
    // At 300 columns each row passes through the whole pattern of MixedPicture, including a flat
    // stretch of 140 pixels, more than the 128 that one packet can hold.
    const Picture picture = MixedPicture(7, 300, 4);
    ASSERT_EQ(Save(picture), 0);
    auto parts = TakeApart(file().Contents());
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->pixels, FilePixels(picture, 3));
}

// The host leaves whatever it likes in the fourth byte of a 3-channel image's pixels.
TEST_F(Writer, ThreeChannelHostAt32BitsIsSavedOpaque) {
    for (uint8_t rle : {0, 1}) {
        SCOPED_TRACE(rle);
        SetOptions(InfoRecordBytes(32, rle));
        FreshFile();
        Describe(3, 9, 3);
        // Fills all four bytes of each pixel, alpha included. If the plug-in did not set the
        // fourth byte itself, 0x5A would reach the file instead of 0xFF.
        host.requestArea = [this] {
            std::memset(host.block().GetPointer<void>(field::pixels), 0x5A, 9 * 4);
            return int16_t(0);
        };
        host.InstallProcedures();
        ASSERT_EQ(host.Call(instance, kWriteStart), 0);
        // The host serves the first row between write start and write continue. The plug-in asks
        // for the remaining two through the same function.
        host.requestArea();
        EXPECT_EQ(host.Call(instance, kWriteContinue), 0);
        EXPECT_EQ(host.Call(instance, kWriteFinish), 0);
        auto parts = TakeApart(file().Contents());
        ASSERT_TRUE(parts.has_value());
        Bytes expected;
        // 3 rows of 9 columns are 27 pixels. Both passes expect the same ones, because TakeApart
        // expands the packets.
        for (int k = 0; k < 27; ++k)
            expected.insert(expected.end(), {0x5A, 0x5A, 0x5A, 0xFF});
        EXPECT_EQ(parts->pixels, expected);
    }
}

TEST_F(Writer, CallsBetweenRows) {
    struct LoopCase {
        const char* reason;
        int16_t rows;
        // Pairs of rows done and total rows. The number done is one more than the rows already
        // written: with 96 of 100 remaining, 4 are written and 5 is reported, then 37 at 64
        // remaining and 69 at 32.
        std::vector<std::pair<int32_t, int32_t>> progress;
    } cases[] = {
        {"progress when 96, 64 and 32 rows remain", 100, {{5, 100}, {37, 100}, {69, 100}}},
        {"progress after the first row when 32 remain", 33, {{2, 33}}},
        {"exactly 32 rows: the last row reports nothing", 32, {}},
        {"one row: no calls at all", 1, {}},
        {"no rows: no calls, only the header", 0, {}},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.reason);
        std::vector<std::pair<int32_t, int32_t>> progress;
        int aborts = 0;
        // Both functions write to variables of this pass, so each case sets them anew, and
        // InstallProcedures has to follow for the block to offer the new ones.
        host.showProgress = [&](int32_t done, int32_t total) {
            progress.emplace_back(done, total);
        };
        host.testAbort = [&] {
            ++aborts;
            return false;
        };
        host.InstallProcedures();
        SetOptions(InfoRecordBytes(24, 1));
        const Picture picture = MixedPicture(c.rows, 4, 3);
        PictureSource source(picture);
        FreshFile();
        ASSERT_EQ(Save(picture, source), 0);
        EXPECT_EQ(progress, c.progress);
        // The host is asked about stopping between two rows and not after the last: 99 times for
        // 100 rows. An empty image needs the separate 0, since rows - 1 would give -1.
        const int betweenRows = c.rows > 0 ? c.rows - 1 : 0;
        EXPECT_EQ(aborts, betweenRows);
        EXPECT_EQ(source.requested.size(), size_t(c.rows))
            << "the first row is served after write start, the others on request";
        EXPECT_EQ(host.block().GetPointer<void>(field::pixels), nullptr);
        auto parts = TakeApart(file().Contents());
        ASSERT_TRUE(parts.has_value());
        // The height is stored low byte first in bytes 14 and 15, so 100 rows read as 100 | 0 <<
        // 8.
        EXPECT_EQ(parts->header[14] | parts->header[15] << 8, c.rows);
        EXPECT_EQ(parts->pixels, FilePixels(picture, 3));
    }
}

TEST_F(Writer, WithoutProgressAndAbortTheRowsAreStillWritten) {
    // Both procedures are optional for a host. 70 rows would reach progress reports, at 64 and 32
    // rows remaining, and a question about stopping after each row but the last.
    host.showProgress = nullptr;
    host.testAbort = nullptr;
    host.InstallProcedures();
    SetOptions(InfoRecordBytes(32, 0));
    const Picture picture = MixedPicture(70, 3, 4);
    ASSERT_EQ(Save(picture), 0);
    EXPECT_EQ(FileSize(), 18 + 70 * 3 * 4u);
}

TEST_F(Writer, AbortAfterTheFirstRowKeepsThatRow) {
    // Says stop at the first question, which comes once row 0 is written and before row 1 is
    // requested. The file therefore holds the header and 6 * 3 bytes, 36 in all.
    host.testAbort = [] { return true; };
    host.InstallProcedures();
    SetOptions(InfoRecordBytes(24, 0));
    const Picture picture = MixedPicture(10, 6, 3);
    PictureSource source(picture);
    EXPECT_EQ(Save(picture, source), kErrUserCanceled);
    EXPECT_EQ(FileSize(), 18 + 6 * 3u);
    EXPECT_EQ(source.requested, std::vector<int>{0}) << "requestArea was never called";
    EXPECT_EQ(host.block().GetPointer<void>(field::pixels), nullptr);
}

TEST_F(Writer, RefusedSeventhRowEndsTheSaveWithTheHostsCode) {
    SetOptions(InfoRecordBytes(24, 0));
    const Picture picture = MixedPicture(10, 6, 3);
    PictureSource source(picture);
    // Rows count from 0, so row 6 is the seventh. Rows 0 to 5 are in the file by then: 18 + 6 * 18
    // = 126 bytes.
    source.refuseRow = 6;
    // An unusual value, to show that the host's own code is passed through and not replaced by one
    // of the plug-in's.
    source.refuseCode = -4321;
    EXPECT_EQ(Save(picture, source), -4321);
    EXPECT_EQ(FileSize(), 18 + 6 * 6 * 3u);
    EXPECT_EQ(host.block().GetPointer<void>(field::pixels), nullptr);
}

// A host that offers no requestArea gets an error after the first row instead of a crash.
TEST_F(Writer, NullRequestAreaStopsAfterTheFirstRow) {
    host.requestArea = nullptr;
    host.InstallProcedures();
    SetOptions(InfoRecordBytes(24, 0));
    // Driven by hand, because the test itself takes the place of a host serving the first row. The
    // row's contents are left as they are, and only the size of the file is checked.
    Describe(5, 4, 3);
    ASSERT_EQ(host.Call(instance, kWriteStart), 0);
    EXPECT_EQ(host.Call(instance, kWriteContinue), kErrBadParameters);
    EXPECT_EQ(host.Call(instance, kWriteFinish), 0);
    EXPECT_EQ(FileSize(), 18 + 4 * 3u);
}

TEST_F(Writer, NoMemoryFromEitherHandleRequest) {
    for (int failing : {1, 2}) {
        SCOPED_TRACE(failing);
        // The options handle is made before the failure is armed below, so the requests counted
        // are those of write start.
        SetOptions(InfoRecordBytes(32, 1));
        host.Call(instance, 0);  // the instance's own block exists before the save
        const size_t before = host.liveHandles();
        FreshFile();
        host.FailNewHandleAt(failing);
        const Picture picture = MixedPicture(4, 4, 3);
        EXPECT_EQ(Save(picture), kErrMemFull);
        EXPECT_EQ(FileSize(), 18u) << "the header is written before the handles are asked for";
        EXPECT_EQ(host.liveHandles(), before) << "write finish disposed of what there was";
        // Save has already gone through write finish here, so a further write continue finds no
        // handles and must refuse.
        EXPECT_EQ(host.Call(instance, kWriteContinue), kErrBadParameters);
    }
}

// A host that sends write start a second time without write finish: the second start gives
// back the first write's handles, as write finish would, and reports its own result; when it
// fails, nothing is left for write continue.
TEST_F(Writer, ASecondStartGivesBackWhatTheFirstHolds) {
    // How the second write start fares: it succeeds, it gets the handle for the encoded row but
    // not the one for the row, or it fails at the header before asking for any handle.
    enum class Second { kTaken, kNoRowHandle, kHeaderNotWritten };
    const struct {
        const char* why;
        Second second;
        int16_t code;
    } cases[] = {
        {"the second start succeeds", Second::kTaken, 0},
        {"no handle for the second start's row", Second::kNoRowHandle, kErrMemFull},
        {"the second start's header cannot be written", Second::kHeaderNotWritten, kErrIo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        SetOptions(InfoRecordBytes(24, 1));
        host.Call(instance, 0);  // the instance's own block exists before the save
        const size_t before = host.liveHandles();
        FreshFile();
        Describe(5, 4, 3);
        ASSERT_EQ(host.Run(instance, {tgahost::kWritePrepare, kWriteStart}), 0);
        ASSERT_EQ(host.liveHandles(), before + 2) << "the encoded row and the row";

        // The second start gets an empty file of its own, so the sizes checked below owe nothing
        // to the first start's header.
        FreshFile();
        // The width changes from 5 to 9, which makes the two starts distinguishable by row stride:
        // 15 bytes for the first and 27 for the second.
        Describe(3, 9, 3);
        // The encoded row is the first request and the row the second, so failing at 2 leaves one
        // handle that the plug-in has to give back itself.
        if (c.second == Second::kNoRowHandle) host.FailNewHandleAt(2);
        if (c.second == Second::kHeaderNotWritten) {
            // -1 is no valid file handle. Going through int64_t makes it -1 at the full width of
            // the field.
            host.block().Set(field::fileHandle, uint64_t(int64_t(-1)));
        }
        EXPECT_EQ(host.Call(instance, kWriteStart), c.code);
        EXPECT_EQ(host.liveHandles(), before + (c.code == 0 ? 2 : 0))
            << "only the second start's own handles";
        if (c.code == 0) {
            EXPECT_EQ(host.block().Get(field::rowStride), 9 * 3u);
        } else {
            // Puts back a good file handle and a pixels pointer that is not null, so that the
            // missing handles are the only reason left for write continue to refuse. The pointer
            // only has to be non-null and is not meant to be read.
            host.block().Set(field::fileHandle, uint64_t(file().handle()));
            host.block().SetPointer(field::pixels, output.get());
            EXPECT_EQ(host.Call(instance, kWriteContinue), kErrBadParameters);
            // With no row handle the header had already been written, 18 bytes. With the bad file
            // handle nothing reached this file, and the refused write continue added nothing.
            EXPECT_EQ(FileSize(), c.second == Second::kNoRowHandle ? 18u : 0u);
        }
        EXPECT_EQ(host.Call(instance, kWriteFinish), 0);
        EXPECT_EQ(host.liveHandles(), before);
    }
}

TEST_F(Writer, HeaderThatCannotBeWrittenLeavesTheRecordAlone) {
    SetOptions(InfoRecordBytes(24, 0));
    Describe(5, 4, 3);
    host.block().Set(field::fileHandle, uint64_t(int64_t(-1)));
    // Marker values that a row description would overwrite: 5 columns at 24 bits would give
    // strides of 3 and 15. Finding 77 and 777 afterwards shows that write start stopped before
    // describing the row.
    host.block().Set(field::pixelStride, 77);
    host.block().Set(field::rowStride, 777);
    host.Call(instance, 0);
    const int newHandles = host.newHandleCalls;
    EXPECT_EQ(host.Call(instance, kWriteStart), kErrIo);
    EXPECT_EQ(host.block().Get(field::pixelStride), 77u);
    EXPECT_EQ(host.block().Get(field::rowStride), 777u);
    // The header is written before memory is requested, so a failure there must not have cost a
    // single handle.
    EXPECT_EQ(host.newHandleCalls, newHandles);
    EXPECT_EQ(host.Call(instance, kWriteFinish), 0);
}

TEST_F(Writer, RowThatCannotBeWrittenEndsTheLoop) {
    SetOptions(InfoRecordBytes(24, 1));
    Describe(5, 4, 3);
    ASSERT_EQ(host.Call(instance, kWriteStart), 0);
    // The handle goes bad only after write start, when the header is already out. The failure can
    // therefore come only from the rows.
    host.block().Set(field::fileHandle, uint64_t(int64_t(-1)));
    EXPECT_EQ(host.Call(instance, kWriteContinue), kErrIo);
    // The pixels pointer is cleared on failure as well, so the host is not left with a pointer
    // into the plug-in's row buffer.
    EXPECT_EQ(host.block().GetPointer<void>(field::pixels), nullptr);
    EXPECT_EQ(host.Call(instance, kWriteFinish), 0);
    EXPECT_EQ(FileSize(), 18u);
}

// Write continue without the handles of a successful write start has nothing to write with:
// it reports bad parameters and writes nothing.
TEST_F(Writer, ContinueWithoutTheHandlesOfAWriteStart) {
    SetOptions(InfoRecordBytes(24, 1));
    struct {
        const char* reason;
        // The selectors sent before the write continue under test. Their results are not checked,
        // because they only bring the instance into the state that the case names.
        std::vector<int16_t> before;
    } cases[] = {
        {"a fresh instance", {}},
        {"after write finish", {kWriteStart, kWriteFinish}},
        {"after a second continue", {kWriteStart, kWriteContinue, kWriteFinish}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        FreshFile();
        Describe(5, 4, 3);
        for (int16_t selector : c.before)
            host.Call(instance, selector);
        // What the earlier selectors wrote went to the previous file. This one is empty, so a size
        // of 0 shows that the refused call wrote nothing.
        FreshFile();
        Describe(5, 4, 3);
        // Some pointer that is not null, so the refusal cannot be put down to missing pixels. The
        // check at the end also needs it, as it shows that even a refused write continue clears
        // the field.
        host.block().SetPointer(field::pixels, output.get());
        EXPECT_EQ(host.Call(instance, kWriteContinue), kErrBadParameters);
        EXPECT_EQ(FileSize(), 0u);
        EXPECT_EQ(host.block().GetPointer<void>(field::pixels), nullptr);
    }
}

// The options are read again at write continue; rows wider than the buffers of write start
// are refused rather than written past their end.
TEST_F(Writer, ContinueRefusesRowsLargerThanWriteStartPrepared) {
    struct {
        const char* reason;
        // Write start prepares for 4 columns of 3 bytes, 12 bytes a row. The first case then needs
        // 4 * 4 = 16 and the second 5 * 3 = 15, both beyond the buffer.
        uint8_t bitsAtContinue;
        int16_t columnsAtContinue;
    } cases[] = {
        {"the depth grew from 24 to 32 bits", 32, 4},
        {"the image grew wider", 24, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        SetOptions(InfoRecordBytes(24, 0));
        FreshFile();
        Describe(5, 4, 3);
        ASSERT_EQ(host.Call(instance, kWriteStart), 0);
        // Replaces the record between the two selectors and disposes of the one that write start
        // saw, so write continue can only go by the new one.
        SetOptions(InfoRecordBytes(c.bitsAtContinue, 0));
        host.block().Set(field::columns, uint16_t(c.columnsAtContinue));
        EXPECT_EQ(host.Call(instance, kWriteContinue), kErrBadParameters);
        EXPECT_EQ(host.Call(instance, kWriteFinish), 0);
        EXPECT_EQ(FileSize(), 18u);
    }
}

TEST_F(Writer, DocumentCarriesItsOptionsToTheSave) {
    tgahost::Document document;
    SetOptions(InfoRecordBytes(16, 1));
    tgahost::KeepOptions(host, document);
    ASSERT_NE(document.optionsHandle, nullptr);
    // The handle has moved to the document and the block no longer names it. It has one owner at a
    // time, which keeps it from being disposed of twice.
    EXPECT_EQ(host.block().GetPointer<void>(field::optionsHandle), nullptr);

    const Picture picture = MixedPicture(3, 130, 3);
    PictureSource source(picture);
    ASSERT_EQ(WriteImage(host, instance, file().handle(),
                         WriteImageInfo{picture.rows, picture.columns, picture.channels}, source,
                         document),
              0);
    auto parts = TakeApart(file().Contents());
    ASSERT_TRUE(parts.has_value());
    // Type 10 is run-length true colour, as the record asks for. The depth is 24 although the
    // record says 16, since a save never writes 16 bits here.
    EXPECT_EQ(parts->header[2], 10);
    EXPECT_EQ(parts->header[16], 24);
    EXPECT_EQ(host.block().GetPointer<void>(field::optionsHandle), nullptr);
    // The save leaves the document's record as it was, still saying 16 bits. The change to 24 is
    // made for the file only.
    EXPECT_EQ(HandleBytes(host, document.optionsHandle), InfoRecordBytes(16, 1));
    tgahost::CloseDocument(host, document);
}

}  // namespace

namespace {

// The tallest image a host can describe: the area stops after its last row instead of running
// on past 32767 and asking for a row that is not there.
TEST_F(Writer, TallestImageEndsAfterItsLastRow) {
    SetOptions(InfoRecordBytes(24, 1));
    int32_t lastDone = 0;
    host.showProgress = [&](int32_t done, int32_t) { lastDone = done; };
    host.InstallProcedures();
    // One column keeps the file small: each row is a raw packet of one pixel, 4 bytes, so the file
    // has 18 + 32767 * 4 = 131086 bytes.
    const Picture picture = MixedPicture(INT16_MAX, 1, 3);
    PictureSource source(picture);
    ASSERT_EQ(Save(picture, source), 0);
    EXPECT_EQ(source.requested.size(), size_t(INT16_MAX));
    // A row count running on past the end would show up here as a number of rows done above the
    // total.
    EXPECT_LE(lastDone, INT16_MAX);
    auto parts = TakeApart(file().Contents());
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->pixels, FilePixels(picture, 3));
}

// Without the handle suite's size entry the writer still finds its buffers' sizes.
TEST(WriterWithoutHandleSizes, SavesAsUsual) {
    // The host has to be built with the different handle suite, so this test does without the
    // fixture and does its own cleaning up at the end.
    Host host{LoadedPlugin().entry(), {}, tgahost::HandleSuiteShape{false}};
    Instance instance;
    TempFile file;
    host.block().SetPointer(field::optionsHandle, HandleWith(host, InfoRecordBytes(32, 1)));
    const Picture picture = MixedPicture(5, 200, 3);
    PictureSource source(picture);
    ASSERT_EQ(tgahost::WriteImage(host, instance, file.handle(),
                                  {picture.rows, picture.columns, picture.channels}, source),
              0);
    auto parts = TakeApart(file.Contents());
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->pixels, FilePixels(picture, 4));
    // Releasing the instance and disposing of the options must both come before the count, which
    // then shows whether the save itself left a handle behind.
    host.Release(instance);
    host.DisposeHandle(host.block().GetPointer<void*>(field::optionsHandle));
    EXPECT_EQ(host.liveHandles(), 0u);
}

// Sizes that read as negative give no buffers: write start reports no memory and write
// continue has nothing to write with.
TEST_F(Writer, NegativeWidthGetsNoBuffers) {
    SetOptions(InfoRecordBytes(24, 1));
    // The field is 16 bits wide, so -5 is stored as 65531. The plug-in has to take it as signed:
    // read as unsigned, it would ask for a large buffer instead of failing.
    Describe(3, -5, 3);
    EXPECT_EQ(host.Call(instance, kWriteStart), kErrMemFull);
    EXPECT_EQ(host.Call(instance, kWriteContinue), kErrBadParameters);
    EXPECT_EQ(host.Call(instance, kWriteFinish), 0);
    // The header goes out before the buffers are requested, so its 18 bytes are in the file
    // although the save failed.
    EXPECT_EQ(FileSize(), 18u);
}

}  // namespace
