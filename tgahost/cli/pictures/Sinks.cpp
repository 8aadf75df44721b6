// The ends of a read: PNG, PAM, PPM and PGM files, and the spool that feeds a save.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "tgahost/cli/pictures/Images.h"
#include "tgahost/cli/pictures/PngCodec.h"
#include "tgahost/cli/pictures/RowConvert.h"
#include "tgahost/cli/system/Interrupt.h"

namespace tgahost::cli {
namespace {

// Words for the message that refuses a PGM; a mode that is neither grey nor indexed is called RGB.
const char* ModeName(uint16_t mode) {
    return mode == kColorModeGrey      ? "grey"
           : mode == kColorModeIndexed ? "indexed colour"
                                       : "RGB colour";
}

// Collects the chunks of a read and checks at the end that every row came.
template <typename Base>
class CountingSink : public Base {
  public:
    // The order matters: Begin uses info_, channels_ and rowBytes_ to write a header or size a
    // spool, so they are set first. A refusal by ChannelsFor shows in failed(), and Begin is then
    // not called.
    void Start(const ReadInfo& info) override {
        info_ = info;
        if (!Convertible(info)) {
            this->Fail("the plug-in described an image that cannot be converted");
            return;
        }
        channels_ = ChannelsFor(info);
        rowBytes_ = size_t(info.columns) * size_t(channels_);
        if (this->failed()) return;
        try {
            Begin();
        } catch (const std::exception& error) {
            this->Fail(error.what());
        }
    }
    void Chunk(int top, int bottom, const uint8_t* rows, size_t rowBytes) override {
        if (this->failed()) return;
        // `bottom` is exclusive: in an image of 100 rows, 90 to 100 is accepted, while 90 to 101
        // and the empty 90 to 90 are refused.
        if (top < 0 || bottom > info_.rows || top >= bottom) {
            this->Fail("the plug-in delivered rows outside the image");
            return;
        }
        try {
            Place(top, bottom, rows, rowBytes);
            // Counted after Place, so a chunk whose Place throws adds nothing.
            delivered_ += bottom - top;
        } catch (const std::exception& error) {
            this->Fail(error.what());
        }
    }
    // Here throwing is allowed, so a failure kept during the read is raised now. Complete runs
    // only when there was none and the count of rows is right.
    void Finish() override {
        if (this->failed()) throw std::runtime_error(this->failure());
        if (delivered_ != info_.rows) {
            throw std::runtime_error("the plug-in delivered " + std::to_string(delivered_) +
                                     " of " + std::to_string(info_.rows) + " rows");
        }
        Complete();
    }

  protected:
    // The output's channels for this image; 0 refuses it (after Fail).
    virtual int ChannelsFor(const ReadInfo& info) = 0;
    // What a derived sink fills in: Begin opens the output, Place takes rows `top` up to but not
    // including `bottom`, and Complete ends the output. The `rowBytes` that Place gets is the
    // distance between incoming rows, not the output's rowBytes_.
    virtual void Begin() = 0;
    virtual void Place(int top, int bottom, const uint8_t* rows, size_t rowBytes) = 0;
    virtual void Complete() = 0;

    // The chunk's rows in the output's channels, as one block.
    const uint8_t* Converted(int count, const uint8_t* rows, size_t rowBytes) {
        // The buffer is reused, so the returned rows last only until the next call.
        converted_.resize(size_t(count) * rowBytes_);
        for (int r = 0; r < count; ++r) {
            // Input and output advance by different steps: a grey row of 100 pixels may come in
            // 100 bytes and leave as RGB in 300.
            ConvertRow(info_, rows + size_t(r) * rowBytes,
                       converted_.data() + size_t(r) * rowBytes_, channels_);
        }
        return converted_.data();
    }

    ReadInfo info_;
    int channels_ = 0;
    size_t rowBytes_ = 0;

  private:
    std::vector<uint8_t> converted_;
    int delivered_ = 0;
};

// PAM, PPM and PGM: a text header, then rows top to bottom, so each chunk is written in place
// at its own offset, whichever order the chunks come in.
class NetpbmSink : public CountingSink<ImageSink> {
  public:
    NetpbmSink(FileKind kind, OutputFile& out) : kind_(kind), out_(out) {}

  protected:
    int ChannelsFor(const ReadInfo& info) override {
        const char* title = kind_ == FileKind::kPam   ? "PAM"
                            : kind_ == FileKind::kPpm ? "PPM"
                                                      : "PGM";
        if (!info.profile.empty()) {
            Lose(std::string("the ICC profile is left out: a ") + title + " file cannot hold one");
        }
        // A PPM has 3 channels whatever came in, so grey is widened and indexed colour expanded.
        if (kind_ == FileKind::kPpm) {
            if (info.channels == 4) Lose("alpha is left out: a PPM file cannot hold it");
            return 3;
        }
        // Tested before the PGM case, so what reaches that refusal is indexed or RGB.
        if (info.colorMode == kColorModeGrey) return 1;
        if (kind_ == FileKind::kPgm) {
            Fail(std::string("a PGM file holds grey images only; this one is ") +
                 ModeName(info.colorMode) + " (write a .png, .pam or .ppm)");
            // Goes with the Fail above: Start stops there, and no header is written.
            return 0;
        }
        return info.channels == 4 ? 4 : 3;
    }
    void Begin() override {
        // Large enough for the longest header: a PAM one takes 95 bytes even if its three numbers
        // had 11 characters each. So snprintf cuts nothing off, and its result is the true length.
        char header[160];
        int length;
        if (kind_ == FileKind::kPam) {
            const char* tuple = channels_ == 1 ? "GRAYSCALE" : channels_ == 3 ? "RGB" : "RGB_ALPHA";
            length = std::snprintf(header, sizeof header,
                                   "P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL 255\nTUPLTYPE %s\n"
                                   "ENDHDR\n",
                                   info_.columns, info_.rows, channels_, tuple);
        } else {
            length = std::snprintf(header, sizeof header, "P%c\n%d %d\n255\n",
                                   kind_ == FileKind::kPgm ? '5' : '6', info_.columns, info_.rows);
        }
        // Place adds this to the offset of each chunk, so it must be set before the first one
        // comes.
        headerBytes_ = size_t(length);
        WriteAt(out_.file(), header, headerBytes_, 0, out_.path());
    }
    void Place(int top, int bottom, const uint8_t* rows, size_t rowBytes) override {
        // In a PPM of 640 by 480 the header takes 15 bytes and a row 1920, so row 10 starts at 15
        // + 19200 = 19215. The product is made in 64 bits so that large images do not overflow it.
        WriteAt(out_.file(), Converted(bottom - top, rows, rowBytes),
                size_t(bottom - top) * rowBytes_, headerBytes_ + uint64_t(top) * rowBytes_,
                out_.path());
    }
    void Complete() override {}

  private:
    FileKind kind_;
    OutputFile& out_;
    size_t headerBytes_ = 0;
};

// PNG takes its rows top to bottom. A read that delivers them in that order is encoded as it
// comes; one that starts anywhere else (a file stored bottom up) is spooled in place and
// encoded from the spool once it is complete.
class PngSink : public CountingSink<ImageSink> {
  public:
    PngSink(OutputFile& out, ProgressBar& progress, const SinkSettings& settings)
        : out_(out), progress_(progress) {
        UseEncoderThreads(encoder_, settings.encoderThreads);
    }
    ~PngSink() override {
        // Still set when the read failed or was cancelled; Complete clears it once it takes over
        // the closing.
        if (file_ != nullptr) std::fclose(file_);
    }

  protected:
    int ChannelsFor(const ReadInfo& info) override { return info.channels; }
    void Begin() override {
        file_ = sys::StreamOn(out_.file(), "wb");
        if (file_ == nullptr) {
            Fail("cannot write " + out_.path() + ": " + sys::LastError());
            return;
        }
        // Entries lie as red, green, blue, 768 bytes in all, so entry 2 starts at byte 6. For
        // other modes the list stays empty, and the encoder gets null.
        std::vector<uint8_t> palette;
        if (info_.colorMode == kColorModeIndexed) {
            for (int v = 0; v < 256; ++v) {
                palette.insert(palette.end(), {info_.red[v], info_.green[v], info_.blue[v]});
            }
        }
        if (!encoder_.Begin(file_, info_.columns, info_.rows, channels_,
                            palette.empty() ? nullptr : palette.data(), info_.profile)) {
            Fail(EncoderFailure());
        }
    }
    void Place(int top, int bottom, const uint8_t* rows, size_t rowBytes) override {
        const uint8_t* converted = Converted(bottom - top, rows, rowBytes);
        // Once a spool exists, later chunks go there too, and nextRow_ stands still. If rows 0 to
        // 20 came in order and 50 to 60 follow, the first 20 are encoded already, the rest are
        // spooled, and Complete resumes at row 20.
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
                // Complete runs from Finish, outside the plug-in's selectors, so it may throw here
                // where Place may not let anything through to the plug-in.
                if (Interrupted()) throw Cancelled{};
                spool_->Get(r, row.data());
                EncodeRow(row.data());
                // Counts the spooled rows alone: with 20 of 100 encoded earlier, the first one
                // here shows 1 of 80.
                progress_.Show(r + 1 - nextRow_, info_.rows - nextRow_);
            }
        }
        if (!encoder_.End()) throw std::runtime_error(EncoderFailure());
        // Gathered after End, so that warnings raised while the file is being ended are included.
        for (const std::string& warning : encoder_.warnings())
            Lose("PNG: " + warning);
        FILE* file = file_;
        // Cleared before the close, because fclose gives up the stream even when it fails, and the
        // destructor would otherwise close it again.
        file_ = nullptr;
        // Closing writes out what is still buffered, so a full disk may show only here.
        if (std::fclose(file) != 0) {
            throw std::runtime_error("cannot write " + out_.path() + ": " + std::strerror(errno));
        }
    }

  private:
    // The threads that the encoder may use: the one place where the setting reaches it.
    static void UseEncoderThreads(PngEncoder& encoder, int threads) {
        encoder.SetThreads(threads);
    }

    // Thrown from Place, the error is caught and kept by Chunk; thrown from Complete, it reaches
    // the caller of Finish.
    void EncodeRow(const uint8_t* row) {
        if (!encoder_.Row(row)) throw std::runtime_error(EncoderFailure());
    }

    // The encoder's failure; when the stream under it failed, the system's reason.
    std::string EncoderFailure() {
        // Saved first, since the calls that follow may change errno.
        const int error = errno;
        if (file_ != nullptr && std::ferror(file_)) {
            return "cannot write " + out_.path() + ": " + std::strerror(error);
        }
        return "cannot encode PNG: " + encoder_.error();
    }

    OutputFile& out_;
    ProgressBar& progress_;
    FILE* file_ = nullptr;
    PngEncoder encoder_;
    std::unique_ptr<SpoolFile> spool_;
    // The first row not yet encoded, and so also the number of rows encoded.
    int nextRow_ = 0;
};

// Hands the spooled rows to a save by number, in whatever order it asks, and turns an exception
// from the spool into a kept failure.
class SpoolSource : public ImageSource {
  public:
    SpoolSource(const SpoolFile& spool, const ReadInfo& read, int channels) : spool_(spool) {
        info.rows = read.rows;
        info.columns = read.columns;
        info.channels = uint16_t(channels);
    }
    void Row(int row, uint8_t* pixels) override {
        if (failed()) return;
        try {
            spool_.Get(row, pixels);
        } catch (const std::exception& error) {
            Fail(error.what());
        }
    }

  private:
    // Borrowed from the SpoolSinkImpl that made this source, which owns the spool.
    const SpoolFile& spool_;
};

class SpoolSinkImpl : public CountingSink<SpoolSink> {
  public:
    explicit SpoolSinkImpl(std::string directory) : directory_(std::move(directory)) {}

    std::unique_ptr<ImageSource> Source() override {
        // Needs the spool that Begin makes and the channels that Start sets, so it cannot be
        // called before a read has started.
        return std::make_unique<SpoolSource>(*spool_, info_, channels_);
    }

  protected:
    int ChannelsFor(const ReadInfo& info) override {
        if (!info.profile.empty()) {
            Lose("the ICC profile is left out: the plug-in writes none into TGA files");
        }
        // A save takes 3 or 4 channels, so grey and indexed reads are widened to RGB here, before
        // they are spooled.
        return info.channels == 4 ? 4 : 3;
    }
    void Begin() override { spool_ = std::make_unique<SpoolFile>(directory_, rowBytes_); }
    void Place(int top, int bottom, const uint8_t* rows, size_t rowBytes) override {
        // The spool takes rows by number, so chunks may come in either direction.
        spool_->Put(top, bottom - top, Converted(bottom - top, rows, rowBytes));
    }
    void Complete() override {}

  private:
    std::string directory_;
    std::unique_ptr<SpoolFile> spool_;
};

}  // namespace

std::unique_ptr<ImageSink> MakePngSink(FileKind, OutputFile& out, ProgressBar& progress,
                                       const SinkSettings& settings) {
    return std::make_unique<PngSink>(out, progress, settings);
}

// The progress bar and settings go unused, but the parameters must match SinkMaker for the
// function to stand in the table of kinds.
std::unique_ptr<ImageSink> MakeNetpbmSink(FileKind kind, OutputFile& out, ProgressBar&,
                                          const SinkSettings&) {
    return std::make_unique<NetpbmSink>(kind, out);
}

std::unique_ptr<SpoolSink> MakeSpoolSink(const std::string& directory) {
    return std::make_unique<SpoolSinkImpl>(directory);
}

}  // namespace tgahost::cli
