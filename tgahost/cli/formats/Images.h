// What every picture format shares: the ends that connect a file to the host kit, sinks for
// the rows that a read delivers and sources for the rows that a save asks for. Each works a
// chunk or a row at a time, so memory stays near the chunk size whatever the size of the image.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tgahost/cli/system/Files.h"
#include "tgahost/cli/system/Progress.h"
#include "tgahost/kit/Read.h"
#include "tgahost/kit/ResultCodes.h"
#include "tgahost/kit/Write.h"

namespace tgahost::cli {

enum class FileKind { kTga, kPng, kPam, kPpm, kPgm, kPnm };

class ImageSink;
class ImageSource;

// What a sink may be told of how to work.
struct SinkSettings {
    int encoderThreads = 1;  // threads that a PNG encoder may use
    // For a colour-mapped read: past the last index that the file's colour map gives an entry
    // for, at most 256. A palette written holds at least the entries up to it.
    int mapEnd = 256;
};

using SourceMaker = std::unique_ptr<ImageSource> (*)(FileKind kind, const std::string& path,
                                                     const std::string& spoolDirectory,
                                                     ProgressBar& progress);
using SinkMaker = std::unique_ptr<ImageSink> (*)(FileKind kind, OutputFile& out,
                                                 ProgressBar& progress,
                                                 const SinkSettings& settings);

// TGA images are at most this wide and tall; larger pictures are refused before a save.
inline constexpr int kLargestTgaSide = 30000;
// Throws std::runtime_error naming `path` when a picture has no pixels or is larger than that.
void CheckPictureSize(const std::string& path, long width, long height);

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
    // What the output could not hold of the image read, in words, each said once.
    const std::vector<std::string>& losses() const { return losses_; }

  protected:
    void Lose(const std::string& what) {
        for (const std::string& known : losses_) {
            if (known == what) return;
        }
        losses_.push_back(what);
    }

  private:
    std::vector<std::string> losses_;
};

inline constexpr int16_t kSourceFailed = kErrIo;  // as the host's answer to a request for a row

// Supplies the rows of a save. Row is called from inside the plug-in's save, where nothing may
// be thrown: a source that fails keeps its message, and failed() stops the save.
class ImageSource : public RowSource, public FirstFailure {
  public:
    WriteImageInfo info;  // the rows and columns, and 3 or 4 channels: grey and indexed as RGB
    // A row that cannot be had stops the save with the code of a failed read.
    int16_t TryRow(int row, uint8_t* pixels) override {
        Row(row, pixels);
        return failed() ? kSourceFailed : 0;
    }
};

}  // namespace tgahost::cli
