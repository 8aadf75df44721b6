// A read written out as a PNG file.
#include <stdexcept>
#include <vector>

#include "tgahost/cli/formats/CountingSink.h"
#include "tgahost/cli/formats/png/PngCodec.h"
#include "tgahost/cli/formats/png/PngFiles.h"
#include "tgahost/cli/system/Interrupt.h"

namespace tgahost::cli {
namespace {

// The encoder's bytes are gathered into blocks of this size and written by the program's own
// calls, as every output is, so that a failed write gives the system's reason.
constexpr size_t kWriteBlock = 1 << 16;

// PNG takes its rows top to bottom. A read that delivers them in that order is encoded as it
// comes; one that starts anywhere else (a file stored bottom up) is spooled in place and
// encoded from the spool once it is complete.
class PngSink : public CountingSink<ImageSink> {
  public:
    PngSink(OutputFile& out, ProgressBar& progress, const SinkSettings& settings)
        : out_(out), progress_(progress) {
        UseEncoderThreads(encoder_, settings.encoderThreads);
    }

  protected:
    int ChannelsFor(const ReadInfo& info) override { return info.channels; }
    void Begin() override {
        pending_.reserve(kWriteBlock);
        std::vector<uint8_t> palette;
        if (info_.colorMode == kColorModeIndexed) {
            for (int v = 0; v < 256; ++v) {
                palette.insert(palette.end(), {info_.red[v], info_.green[v], info_.blue[v]});
            }
        }
        const PngWrite write = [this](const uint8_t* bytes, size_t size) {
            return Put(bytes, size);
        };
        if (!encoder_.Begin(write, info_.columns, info_.rows, channels_,
                            palette.empty() ? nullptr : palette.data(), info_.profile)) {
            Fail(EncoderFailure());
        }
    }
    void Place(int top, int bottom, const uint8_t* rows, size_t rowBytes) override {
        const uint8_t* converted = Converted(bottom - top, rows, rowBytes);
        if (spool_ == nullptr && top == nextRow_) {
            for (int r = 0; r < bottom - top; ++r)
                EncodeRow(converted + size_t(r) * rowBytes_);
            nextRow_ = bottom;
            return;
        }
        if (spool_ == nullptr)
            spool_ = std::make_unique<SpoolFile>(out_.workDirectory(), rowBytes_);
        spool_->Put(top, bottom - top, converted);
    }
    void Complete() override {
        if (spool_ != nullptr) {
            progress_.SetLabel("encoding");
            std::vector<uint8_t> row(rowBytes_);
            for (int r = nextRow_; r < info_.rows; ++r) {
                if (Interrupted()) throw Cancelled{};
                spool_->Get(r, row.data());
                EncodeRow(row.data());
                progress_.Show(r + 1 - nextRow_, info_.rows - nextRow_);
            }
        }
        if (!encoder_.End()) throw std::runtime_error(EncoderFailure());
        for (const std::string& warning : encoder_.warnings())
            Lose("PNG: " + warning);
        if (!Flush()) throw std::runtime_error(writeFailure_);
    }

  private:
    // The threads that the encoder may use: the one place where the setting reaches it.
    static void UseEncoderThreads(PngEncoder& encoder, int threads) { encoder.SetThreads(threads); }

    void EncodeRow(const uint8_t* row) {
        if (!encoder_.Row(row)) throw std::runtime_error(EncoderFailure());
    }

    // The encoder's failure; when a write failed, the system's reason.
    std::string EncoderFailure() {
        if (!writeFailure_.empty()) return writeFailure_;
        return "cannot encode PNG: " + encoder_.error();
    }

    bool Put(const uint8_t* bytes, size_t size) {
        if (pending_.size() + size > kWriteBlock && !Flush()) return false;
        if (size >= kWriteBlock) return WriteOut(bytes, size);
        pending_.insert(pending_.end(), bytes, bytes + size);
        return true;
    }

    bool Flush() {
        const bool written = WriteOut(pending_.data(), pending_.size());
        pending_.clear();
        return written;
    }

    bool WriteOut(const uint8_t* bytes, size_t size) {
        while (size > 0) {
            const int64_t written = sys::WriteAt(out_.file(), bytes, size, offset_);
            if (written <= 0) {
                writeFailure_ = "cannot write " + out_.writtenName() + ": " + sys::LastError();
                return false;
            }
            bytes += written;
            size -= size_t(written);
            offset_ += uint64_t(written);
        }
        return true;
    }

    OutputFile& out_;
    ProgressBar& progress_;
    PngEncoder encoder_;
    std::vector<uint8_t> pending_;  // bytes not yet written
    uint64_t offset_ = 0;           // where they go
    std::string writeFailure_;
    std::unique_ptr<SpoolFile> spool_;
    int nextRow_ = 0;
};

}  // namespace

std::unique_ptr<ImageSink> MakePngSink(FileKind, OutputFile& out, ProgressBar& progress,
                                       const SinkSettings& settings) {
    return std::make_unique<PngSink>(out, progress, settings);
}

}  // namespace tgahost::cli
