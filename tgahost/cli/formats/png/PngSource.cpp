// PNG files as the rows of a save.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "tgahost/cli/formats/png/PngCodec.h"
#include "tgahost/cli/formats/png/PngFiles.h"
#include "tgahost/cli/system/Interrupt.h"
#include "tgahost/cli/system/ShownNames.h"
#include "tgahost/cli/system/System.h"

namespace tgahost::cli {
namespace {

// Decodes a PNG file row by row for a save, and separately looks through a PNG's chunks for an
// embedded colour profile. The constructor opens the file, has its size checked and fills info;
// Row then decodes straight from the file, so rows must be asked for in order. An interlaced file
// is instead decoded completely into a spool within the constructor, and Row reads from that. The
// constructor throws its errors, while Row keeps the message for failed().
class PngSource : public ImageSource {
  public:
    PngSource(const std::string& path, const std::string& spoolDirectory, ProgressBar& progress)
        : path_(path) {
        file_.reset(sys::OpenStream(path, "rb"));
        if (file_ == nullptr) {
            throw std::runtime_error("cannot open " + ShownName(path) + ": " +
                                     std::strerror(errno));
        }
        if (!decoder_.Begin(file_.get()))
            throw std::runtime_error("cannot decode " + ShownName(path) + ": " + decoder_.error());
        CheckPictureSize(path, decoder_.width(), decoder_.height());
        // The size is checked before this narrowing, as int16_t ends at 32767.
        info.rows = int16_t(decoder_.height());
        info.columns = int16_t(decoder_.width());
        info.channels = uint16_t(decoder_.channels());
        if (decoder_.passes() > 1) Deinterlace(spoolDirectory, progress);
    }
    void Row(int row, uint8_t* pixels) override {
        if (failed()) return;
        if (spool_ != nullptr) {
            try {
                spool_->Get(row, pixels);
            } catch (const std::exception& error) {
                Fail(error.what());
            }
            return;
        }
        // The decoder only moves forward: after rows 0 and 1, a request for row 1 or row 3 fails.
        if (row != nextRow_) {
            Fail("the rows of " + ShownName(path_) + " were asked for out of order");
        } else if (!decoder_.Row(pixels)) {
            Fail("cannot decode " + ShownName(path_) + ": " + decoder_.error());
        }
        ++nextRow_;
    }

  private:
    // Each pass of an interlaced file fills in more pixels of every row, so the rows are kept in
    // a spool between passes instead of in memory.
    void Deinterlace(const std::string& spoolDirectory, ProgressBar& progress) {
        const size_t rowBytes = size_t(info.columns) * info.channels;
        spool_ = std::make_unique<SpoolFile>(spoolDirectory, rowBytes);
        std::vector<uint8_t> row(rowBytes);
        const int passes = decoder_.passes();
        progress.SetLabel("de-interlacing");
        for (int pass = 0; pass < passes; ++pass) {
            for (int y = 0; y < info.rows; ++y) {
                if (Interrupted()) throw Cancelled{};
                // The spool is still empty in pass 0, so reading it then would fail; later passes
                // decode over what the earlier ones left.
                if (pass > 0) spool_->Get(y, row.data());
                if (!decoder_.Row(row.data()))
                    throw std::runtime_error("cannot decode " + ShownName(path_) + ": " +
                                             decoder_.error());
                spool_->Put(y, 1, row.data());
                // Counts rows over all passes: with 7 passes of 100 rows, pass 2 and y 49 give 250
                // of 700.
                progress.Show(int64_t(pass) * info.rows + y + 1, int64_t(passes) * info.rows);
            }
        }
        progress.SetLabel("saving");
    }

    std::string path_;
    // Declared before decoder_, so the stream is closed only after the decoder that was given it
    // is destroyed.
    std::unique_ptr<FILE, int (*)(FILE*)> file_{nullptr, std::fclose};
    PngDecoder decoder_;
    std::unique_ptr<SpoolFile> spool_;
    int nextRow_ = 0;
};

}  // namespace

bool PngHoldsProfile(const std::string& path) {
    if (!sys::IsPlainFile(path)) return false;
    InputFile in(path);
    uint64_t offset = 8;  // the signature
    for (int chunk = 0; chunk < 1000; ++chunk) {
        uint8_t head[8];
        if (sys::ReadAt(in.file(), head, sizeof head, offset) != int64_t(sizeof head)) break;
        const uint32_t length =
            uint32_t(head[0]) << 24 | uint32_t(head[1]) << 16 | uint32_t(head[2]) << 8 | head[3];
        const std::string type(reinterpret_cast<const char*>(head + 4), 4);
        if (type == "iCCP") return true;
        // The PNG standard puts iCCP ahead of the image data, so nothing after the first IDAT
        // needs a look.
        if (type == "IDAT" || type == "IEND") break;
        // The length counts only the data; length field, type and CRC add 4 bytes each. A 13-byte
        // IHDR at offset 8 leads to offset 33.
        offset += 12 + uint64_t(length);
    }
    return false;
}

std::unique_ptr<ImageSource> MakePngSource(FileKind, const std::string& path,
                                           const std::string& spoolDirectory,
                                           ProgressBar& progress) {
    return std::make_unique<PngSource>(path, spoolDirectory, progress);
}

}  // namespace tgahost::cli
