// File calls that fail at one place, on the reader linked into this program: what is optional
// (the footer, the profile) is left out and the picture read; what the picture needs (the
// header, the pixels) fails the read.
#include <gtest/gtest.h>

#include "plugin/format/tga/FilterMain.h"
#include "plugin/format/tga/read/TgaLayout.h"
#include "tests/read/MemoryFile.h"
#include "tests/read/ReadHarness.h"

namespace {

using tgatest::Bytes;
using tgatest::MemoryFile;
using tgatest::TgaBuilder;
using tgatest::U32At;
namespace field = tgahost::field;
namespace rec = tgatest::info_record;

// The footer offset expected in the info record when the footer could not be read.
constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr uint32_t kPixelsAt = 18;
// With the four pixel bytes of WithProfile, a two-byte tag count and one ten-byte directory entry
// this is 18 + 4 + 2 + 10 = 34. A change to the pixels or another tag in WithProfile moves the
// profile, and the failures aimed here would then match no call.
constexpr uint32_t kProfileAt = kPixelsAt + 4 + 2 + 10;  // after the pixels and the directory
constexpr uint32_t kPiece = tga::kProfilePieceSize;      // the profile's read pieces

// What one read left behind, copied out because the host, the sink and the memory file end with
// ReadFailing.
struct Outcome {
    int16_t code = 0;
    tgahost::ReadInfo info;
    Bytes image;
    tgahost::ParamBlock afterStart;
    size_t handlesAfterStart = 0;
    int newHandleCalls = 0;
    int failed = 0;  // file calls that failed
};

// Notes the handles alive once read start has succeeded.
class CountingSink : public tgatest::ImageSink {
  public:
    // Keeps its own reference to the host, which must outlive the sink; ReadFailing declares the
    // host first for that.
    explicit CountingSink(tgahost::Host& host) : ImageSink(host), host_(host) {}
    void Start(const tgahost::ReadInfo& info) override {
        ImageSink::Start(info);
        handlesAfterStart = host_.liveHandles();
    }
    // Stays 0 when the read fails before the sink is started.
    size_t handlesAfterStart = 0;

  private:
    tgahost::Host& host_;
};

// Reads the file through the plug-in's entry point with one file call set to fail. The failure is
// used up by the first call that matches it, so the same call made again would succeed, and
// `failed` ends as 0 or 1.
Outcome ReadFailing(const Bytes& file, MemoryFile::Failure failure) {
    // The handle passed to the host is this object's address, so it has to stay in place until the
    // read returns.
    MemoryFile memory(file);
    memory.failures = {failure};
    tgahost::Host host(&FilterMain);
    tgahost::Instance instance;
    CountingSink sink(host);
    Outcome outcome;
    outcome.code = tgahost::ReadImage(host, instance, memory.handle(), sink, &outcome.info);
    outcome.image = sink.image;
    outcome.afterStart = sink.afterStart;
    outcome.handlesAfterStart = sink.handlesAfterStart;
    outcome.newHandleCalls = host.newHandleCalls;
    outcome.failed = memory.failed;
    // Checked for each outcome, so a failed read must release what it took just as a successful
    // one does.
    tgatest::ExpectNothingLeft(host, instance);
    return outcome;
}

// A run-length encoded picture of two pixels with a profile in developer tag 20.
Bytes WithProfile(const Bytes& profile) {
    // 0x81 is a run packet: the high bit marks a run and the low seven bits hold the length less
    // one, so 1 means two pixels. Both take the bytes 1, 2, 3, stored as blue, green, red, and
    // come out as 3, 2, 1.
    return TgaBuilder().Type(10).Size(2, 1).Pixels({0x81, 1, 2, 3}).Tag(20, profile).Build();
}

TEST(FileFailure, AProfileOrFooterThatCannotBeReadIsLeftOut) {
    // 100 bytes more than one piece, so the profile takes a second read, beginning at kProfileAt +
    // kPiece.
    Bytes large(kPiece + 100);
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = uint8_t(i * 7);
    // The footer is the last 26 bytes of the file: it begins at small - 26, its dot is at small -
    // 2 and its closing zero at small - 1.
    const uint32_t small = uint32_t(WithProfile({9, 8, 7}).size());
    struct Case {
        const char* why;
        Bytes file;
        MemoryFile::Failure failure;
        bool footer;  // found, and with it the directory
    };
    // A failure matches only a call that goes to exactly its offset. The cases for the dot and the
    // last byte therefore rely on the reader fetching each of them with a read of its own; one
    // read of all 26 bytes would never trigger them.
    const Case cases[] = {
        {"the seek to the profile",
         WithProfile({9, 8, 7}),
         {MemoryFile::Call::kSeek, kProfileAt, tgatest::kErrIo},
         true},
        {"the read of the profile",
         WithProfile({9, 8, 7}),
         {MemoryFile::Call::kRead, kProfileAt, tgatest::kErrEof},
         true},
        {"the second piece of a profile larger than a piece",
         WithProfile(large),
         {MemoryFile::Call::kRead, kProfileAt + kPiece, tgatest::kErrIo},
         true},
        {"the seek to the footer",
         WithProfile({9, 8, 7}),
         {MemoryFile::Call::kSeek, small - 26, tgatest::kErrIo},
         false},
        {"the read of the footer",
         WithProfile({9, 8, 7}),
         {MemoryFile::Call::kRead, small - 26, tgatest::kErrIo},
         false},
        {"the read of the footer's dot",
         WithProfile({9, 8, 7}),
         {MemoryFile::Call::kRead, small - 2, tgatest::kErrIo},
         false},
        {"the read of the footer's last byte",
         WithProfile({9, 8, 7}),
         {MemoryFile::Call::kRead, small - 1, tgatest::kErrIo},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Outcome outcome = ReadFailing(c.file, c.failure);
        // Without this a case whose offset no call reaches would pass as an ordinary good read.
        EXPECT_EQ(outcome.failed, 1) << "the call failed";
        EXPECT_EQ(outcome.code, 0);
        if (outcome.code != 0) continue;
        EXPECT_EQ(outcome.image, (Bytes{3, 2, 1, 3, 2, 1}));
        EXPECT_TRUE(outcome.info.profile.empty());
        EXPECT_EQ(outcome.afterStart.Get(field::profileHandle), 0u) << "no profile offered";
        EXPECT_EQ(outcome.afterStart.Get(field::profileSize), 0u);
        const Bytes& r = outcome.info.optionsRecord;
        EXPECT_EQ(U32At(r, rec::kFooterOffset), c.footer ? c.file.size() - 26 : kNone);
        // The globals, the info record and, when the directory was read, the profile's handle,
        // which went back as soon as its bytes could not be had.
        EXPECT_EQ(outcome.newHandleCalls, c.footer ? 3 : 2);
        // Where three handles were made, two alive here means the profile's was released before
        // read start returned, not merely by the end of the read.
        EXPECT_EQ(outcome.handlesAfterStart, 2u) << "the globals and the info record";
    }
}

TEST(FileFailure, AHeaderOrPixelsThatCannotBeReadFailTheRead) {
    // Two files, because run-length data passes through the read buffer while uncompressed grey
    // rows are read directly into the host's rows. Both begin their pixels at offset 18, so the
    // file picks which path fails.
    const Bytes rle = WithProfile({9, 8, 7});
    const Bytes grey = TgaBuilder().Type(3).Depth(8).Size(2, 1).Pixels({1, 2}).Build();
    struct Case {
        const char* why;
        Bytes file;
        MemoryFile::Failure failure;
        // Not always the injected code: failures at the header and at the seek to the pixels are
        // reported as kErrCannotRead, while a failed read of pixel data passes its own code
        // through, kErrIo or kErrEof.
        int16_t code;
    };
    const Case cases[] = {
        {"the seek to the header",
         rle,
         {MemoryFile::Call::kSeek, 0, tgatest::kErrIo},
         tgatest::kErrCannotRead},
        {"the read of the header",
         rle,
         {MemoryFile::Call::kRead, 0, tgatest::kErrIo},
         tgatest::kErrCannotRead},
        {"the seek to the pixels",
         rle,
         {MemoryFile::Call::kSeek, kPixelsAt, tgatest::kErrIo},
         tgatest::kErrCannotRead},
        {"a fill of the read buffer",
         rle,
         {MemoryFile::Call::kRead, kPixelsAt, tgatest::kErrIo},
         tgatest::kErrIo},
        {"a row read straight into the host's rows",
         grey,
         {MemoryFile::Call::kRead, kPixelsAt, tgatest::kErrEof},
         tgatest::kErrEof},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Outcome outcome = ReadFailing(c.file, c.failure);
        EXPECT_EQ(outcome.failed, 1) << "the call failed";
        EXPECT_EQ(outcome.code, c.code);
    }
}

}  // namespace
