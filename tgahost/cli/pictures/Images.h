// The picture files that the program reads and writes itself (PNG, PAM, PPM, PGM), and the
// ends that connect them to the host kit: sinks for the rows that a read delivers, sources for
// the rows that a save asks for. Each works a chunk or a row at a time, so memory stays near
// the chunk size whatever the size of the image.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tgahost/cli/commands/Progress.h"
#include "tgahost/cli/system/Files.h"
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
};

using SourceMaker = std::unique_ptr<ImageSource> (*)(FileKind kind, const std::string& path,
                                                     const std::string& spoolDirectory,
                                                     ProgressBar& progress);
using SinkMaker = std::unique_ptr<ImageSink> (*)(FileKind kind, OutputFile& out,
                                                 ProgressBar& progress,
                                                 const SinkSettings& settings);

// One kind of file that the program converts: how it is named, and how it is read and written.
// TGA files go through the plug-in both ways; the others through the program's own source and
// sink, or not at all where that is null.
struct KindFacts {
    FileKind kind;
    const char* name;        // as --from and --to take it
    const char* title;       // in messages: "PNG"
    const char* extensions;  // blank-separated; a batch writes the first
    bool plugin;             // read and written through the plug-in
    SourceMaker source;      // the program's reader, or null
    SinkMaker sink;          // the program's writer, or null
    bool png;                // written by the PNG encoder, whose threads -j sets
    const char* help;        // what becomes of a picture of this kind, for the usage
};

// Every kind, in the order the help lists them.
const std::vector<KindFacts>& Kinds();
// The kind of `path` by its extension, in any case; null when none has it.
const KindFacts* KindOfPath(const std::string& path);
// The kind that --from or --to names, in any case; null when none is called so.
const KindFacts* KindNamed(const std::string& name);
// "tga, png, pam, ppm, pgm or pnm", for messages; `writable` lists those that can be written.
std::string KindNames(bool writableOnly);
// The first extension of the kind, as a batch names its outputs: ".png".
std::string FirstExtension(const KindFacts& kind);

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

// The program's writers: a PNG file, and a PAM, PPM or PGM file by `kind`.
std::unique_ptr<ImageSink> MakePngSink(FileKind kind, OutputFile& out, ProgressBar& progress,
                                       const SinkSettings& settings);
std::unique_ptr<ImageSink> MakeNetpbmSink(FileKind kind, OutputFile& out, ProgressBar& progress,
                                          const SinkSettings& settings);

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

// The program's readers: a PNG, PAM, PPM, PGM or PNM file as RGB (3 channels) or RGB and alpha
// (4); grey is expanded. Throw std::runtime_error when the file cannot be used. An interlaced
// PNG is decoded into a spool in `spoolDirectory` first.
std::unique_ptr<ImageSource> MakePngSource(FileKind kind, const std::string& path,
                                           const std::string& spoolDirectory,
                                           ProgressBar& progress);
std::unique_ptr<ImageSource> MakeNetpbmSource(FileKind kind, const std::string& path,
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
