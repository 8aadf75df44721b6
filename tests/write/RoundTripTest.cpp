// Files written by the plug-in, read back by the plug-in: the host gets its own pixels again,
// and the depth of a file read travels with its document to the next save.
#include <gtest/gtest.h>

#include "tests/support/TempFile.h"
#include "tests/support/TgaBuilder.h"
#include "tests/write/WriteSupport.h"
#include "tgahost/kit/Read.h"

namespace {

using tgahost::Document;
using tgahost::Host;
using tgahost::Instance;
namespace field = tgahost::field;
using namespace tgatest;

// Assembles the chunks of a read into one picture.
class PictureSink : public tgahost::RowSink {
  public:
    // Replaces the whole picture, so the buffer already has its full size when the first chunk is
    // copied and nothing of an earlier read stays in it.
    void Start(const tgahost::ReadInfo& info) override {
        picture = Picture{info.rows, info.columns, info.channels,
                          Bytes(size_t(info.rows) * info.columns * info.channels)};
    }
    // The rows from top up to but not including bottom arrive with `rows` pointing at row top,
    // hence the offset row - top. rowBytes is the distance between rows in the chunk, while the
    // picture is packed, so only columns * channels bytes are copied from each row.
    void Chunk(int top, int bottom, const uint8_t* rows, size_t rowBytes) override {
        const size_t bytes = size_t(picture.columns) * picture.channels;
        for (int row = top; row < bottom; ++row) {
            std::memcpy(&picture.pixels[size_t(row) * bytes], rows + (row - top) * rowBytes, bytes);
        }
    }
    Picture picture;
};

// The host's picture as a file of `fileChannels` channels gives it back.
Bytes AsRead(const Picture& picture, int fileChannels) {
    Bytes out;
    for (int y = 0; y < picture.rows; ++y) {
        for (int x = 0; x < picture.columns; ++x) {
            const uint8_t* p = picture.Pixel(y, x);
            out.insert(out.end(), p, p + 3);
            // A 3-channel file has no alpha to give back, so a 4-channel picture loses its own
            // here. In a 4-channel file a picture without alpha is expected to come back opaque.
            if (fileChannels == 4) out.push_back(picture.channels == 4 ? p[3] : 0xFF);
        }
    }
    return out;
}

class RoundTrip : public ::testing::Test {
  protected:
    Host host{LoadedPlugin().entry()};
    Instance instance;

    // Runs after each test, so a test must first dispose of any options handle that it made
    // itself.
    void TearDown() override { tgatest::ExpectNothingLeft(host, instance); }
};

TEST_F(RoundTrip, ReadingWhatWasWrittenGivesThePicturesPixels) {
    struct Case {
        const char* reason;
        int16_t columns, rows;
        uint16_t hostChannels;
        uint8_t bits, rle;
        bool noise;
    } cases[] = {
        {"one pixel", 1, 1, 3, 24, 1, false},
        {"1000 x 3, runs across packets", 1000, 3, 4, 32, 1, false},
        {"1000 x 3 uncompressed", 1000, 3, 3, 24, 0, false},
        {"129 wide noise, raw packets", 129, 4, 4, 32, 1, true},
        {"a 3-channel host saved with alpha", 300, 40, 3, 32, 1, false},
        {"a 4-channel host saved without alpha", 300, 40, 4, 24, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // The handmade record decides depth and compression of the save: bits 32 with rle 1 asks
        // for a 4-channel run-length file, whatever the host's channel count is.
        host.block().SetPointer(field::optionsHandle,
                                HandleWith(host, InfoRecordBytes(c.bits, c.rle)));
        const Picture picture = c.noise ? NoisePicture(c.rows, c.columns, c.hostChannels)
                                        : MixedPicture(c.rows, c.columns, c.hostChannels);
        PictureSource source(picture);
        TempFile file;
        ASSERT_EQ(tgahost::WriteImage(host, instance, file.handle(),
                                      {picture.rows, picture.columns, picture.channels}, source),
                  0);
        // The same handle is used for writing and reading, so its position has to go back to the
        // header first.
        file.Rewind();
        PictureSink sink;
        // A second instance does the reading, so the result depends on the file and not on
        // anything the writing instance still holds.
        Instance reader;
        ASSERT_EQ(tgahost::ReadImage(host, reader, file.handle(), sink), 0);
        host.Release(reader);
        const int fileChannels = c.bits / 8;
        EXPECT_EQ(sink.picture.rows, picture.rows);
        EXPECT_EQ(sink.picture.columns, picture.columns);
        EXPECT_EQ(sink.picture.channels, fileChannels);
        // The comparison is with what the file could keep, not with the picture itself: the
        // 4-channel picture saved at 24 bits comes back with three channels.
        EXPECT_EQ(sink.picture.pixels, AsRead(picture, fileChannels));
        // Each case makes a record of its own. Clearing the pointer after disposal keeps the next
        // case and the teardown from meeting a handle that is gone.
        host.DisposeHandle(host.block().GetPointer<void*>(field::optionsHandle));
        host.block().SetPointer(field::optionsHandle, nullptr);
    }
}

// A hand-made uncompressed true-colour file of one 2 x 1 row, of the given depth.
Bytes SmallFile(uint8_t depth, uint8_t imageType) {
    const size_t pixelBytes = tgahost::row_path::FileBytesOf(tgahost::kTgaKindTrueColor, depth);
    Bytes pixels;
    if (imageType == 10) pixels.push_back(0x81);  // one run of the two pixels
    // A run stores its pixel once and a raw row stores both. At depth 24, type 10 gives the packet
    // byte and 3 pixel bytes, where raw pixels would take 6 bytes.
    pixels.insert(pixels.end(), imageType == 10 ? pixelBytes : 2 * pixelBytes, 0x40);
    return tgatest::TgaBuilder().Type(imageType).Depth(depth).Size(2, 1).Pixels(pixels).Build();
}

// The options handle is kept with the document from the read to the save, as a host keeps it.
TEST_F(RoundTrip, TheDepthReadIsTheDepthSaved) {
    struct Case {
        const char* reason;
        uint8_t depthRead, typeRead;
        uint8_t depthSaved;
    } cases[] = {
        {"a 16-bit file saves as 24 bits", 16, 2, 24},
        {"a 24-bit file saves as 24 bits", 24, 10, 24},
        {"a 32-bit file saves as 32 bits", 32, 2, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        TempFile source(SmallFile(c.depthRead, c.typeRead));
        PictureSink sink;
        Document document;
        ASSERT_EQ(tgahost::ReadImage(host, instance, source.handle(), sink), 0);
        // Moves the options handle that the read left in the block over to the document, from
        // where the save below takes it.
        tgahost::KeepOptions(host, document);
        ASSERT_NE(document.optionsHandle, nullptr);

        // The source keeps a reference to the sink's picture, so the sink must live until the save
        // is done.
        PictureSource rows(sink.picture);
        TempFile saved;
        ASSERT_EQ(
            tgahost::WriteImage(host, instance, saved.handle(),
                                {sink.picture.rows, sink.picture.columns, sink.picture.channels},
                                rows, document),
            0);
        const Bytes written = saved.Contents();
        ASSERT_GE(written.size(), 18u);
        // Byte 16 of a TGA header is the pixel depth and byte 2 the image type, where 2 is
        // uncompressed true colour and 10 its run-length form. The 24-bit case reads a type 10
        // file and still expects 2.
        EXPECT_EQ(written[16], c.depthSaved);
        EXPECT_EQ(written[2], 2) << "a record made by reading asks for no compression";
        tgahost::CloseDocument(host, document);
    }
}

}  // namespace
