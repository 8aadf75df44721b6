// The picture files that the program reads and writes itself (PNG, PAM, PPM, PGM), and the
// ends that connect them to the host kit: sinks for the rows that a read delivers, sources for
// the rows that a save asks for. Each works a chunk or a row at a time, so memory stays near
// the chunk size whatever the size of the image.
#pragma once

#include <memory>
#include <string>

#include "tgahost/cli/system/Files.h"
#include "tgahost/cli/commands/Progress.h"
#include "tgahost/kit/Read.h"
#include "tgahost/kit/ResultCodes.h"
#include "tgahost/kit/Write.h"

namespace tgahost::cli {

enum class FileKind { kUnknown, kTga, kPng, kPam, kPpm, kPgm, kPnm };

// By the name's extension, in any case: .tga (and the plug-in's .vda, .icb, .vst), .png, .pam,
// .ppm, .pgm, and .pnm, which is read as whichever of the last three the file holds.
FileKind KindOfPath(const std::string& path);

// TGA images are at most this wide and tall; larger pictures are refused before a save.
inline constexpr int kLargestTgaSide = 30000;

// The message of the first failure in code that the plug-in calls, where nothing may be thrown;
// the program takes it up once the plug-in's selector has returned.
class FirstFailure {
  public:
    bool failed() const { return !failure_.empty(); }
    const std::string& failure() const { return failure_; }

  protected:
    void Fail(std::string message) {
        if (failure_.empty()) failure_ = std::move(message);
    }

  private:
    std::string failure_;
};

// Receives a read, then writes or keeps it. The kit calls Start and Chunk between the plug-in's
// selectors, where nothing may be thrown: a sink that fails keeps its message and asks, through
// failed(), for the read to be stopped by the host's abort test.
class ImageSink : public RowSink, public FirstFailure {
  public:
    // After the read succeeded: completes the output. Throws std::runtime_error or Cancelled.
    virtual void Finish() = 0;
};

// Writes a PNG, PAM, PPM or PGM file (by `kind`) to `out`.
std::unique_ptr<ImageSink> MakeFileSink(FileKind kind, OutputFile& out, ProgressBar& progress);

inline constexpr int16_t kSourceFailed = kErrIo;  // as the host's answer to a request for a row

// Supplies the rows of a save. Row is called from inside the plug-in's save, where nothing may
// be thrown: a source that fails keeps its message, and failed() stops the save.
class ImageSource : public RowSource, public FirstFailure {
  public:
    WriteImageInfo info;     // the rows and columns, and 3 or 4 channels
    uint16_t colorMode = 3;  // the picture as stored: 1 grey, 2 indexed colour, 3 RGB
    // A row that cannot be had stops the save with the code of a failed read.
    int16_t TryRow(int row, uint8_t* pixels) override {
        Row(row, pixels);
        return failed() ? kSourceFailed : 0;
    }
};

// A PNG, PAM, PPM or PGM file as RGB (3 channels) or RGB and alpha (4); grey is expanded.
// Throws std::runtime_error when the file cannot be used. An interlaced PNG is decoded into a
// spool in `spoolDirectory` first.
std::unique_ptr<ImageSource> OpenPictureSource(FileKind kind, const std::string& path,
                                               const std::string& spoolDirectory,
                                               ProgressBar& progress);

// A read kept in a spool in `directory`, expanded to RGB (or RGB and alpha), to be served as
// the rows of a save: the plug-in cannot read one file while it writes another.
class SpoolSink : public ImageSink {
  public:
    // After Finish: the kept image as a source, which must not outlive the sink.
    virtual std::unique_ptr<ImageSource> Source() = 0;
};
std::unique_ptr<SpoolSink> MakeSpoolSink(const std::string& directory);

}  // namespace tgahost::cli
