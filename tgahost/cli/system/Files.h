// The program's own files: the output, written under a hidden name beside its final place and
// renamed there only when it is complete, and spools for rows that arrive out of order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tgahost/cli/system/System.h"

namespace tgahost::cli {

// Whole reads and writes at an offset; both throw std::runtime_error naming `what`.
void WriteAt(sys::File file, const void* bytes, size_t size, uint64_t offset,
             const std::string& what);
void ReadAt(sys::File file, void* bytes, size_t size, uint64_t offset, const std::string& what);

// The directory that holds `path`: "." for a bare name.
std::string DirectoryOf(const std::string& path);
// The last part of `path`, and that without its extension.
std::string BaseName(const std::string& path);
std::string Stem(const std::string& path);
// Makes the directory and those above it that are missing; throws naming the one that failed.
void MakeDirectories(const std::string& path);

// A command line's name for standard input or output.
inline constexpr const char* kStandardStream = "-";
inline bool IsStandardStream(const std::string& path) {
    return path == kStandardStream;
}

// Standard input, copied into a file of its own in the temporary directory, since the readers
// seek: the file has a path, for the readers that open one, and goes when this object does, or
// with the program however it ends, except where it has a name (System.h, CreateToReopen).
class StandardInputCopy {
  public:
    // Reads standard input to its end; throws std::runtime_error, or Cancelled on Ctrl-C.
    StandardInputCopy();
    ~StandardInputCopy();
    StandardInputCopy(const StandardInputCopy&) = delete;
    StandardInputCopy& operator=(const StandardInputCopy&) = delete;

    const std::string& path() const { return path_; }

  private:
    std::string path_;
    std::string name_;  // the copy's own name, where it has one
    sys::File file_ = sys::kNoFile;
};

// A file opened for reading, closed on every way out. Throws when it cannot be opened.
class InputFile {
  public:
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    sys::File file() const { return file_; }

  private:
    sys::File file_;
};

// Whether the file at an output's place is to be kept: true when `replace` is false and a file is
// there (the output is then skipped). Throws std::runtime_error "cannot overwrite OUT: REASON"
// when the file there is one that the user could not open for writing, unless `force`.
bool OutputIsKept(const std::string& path, bool replace, bool force);

// The output of a command. Nothing appears at `path` until Commit; destroyed uncommitted, the
// partial file is removed. The file is made beside the one that `path` names, its symbolic
// links followed (a link stays a link), as a working file that the system removes however the
// program ends (System.h, CreateToPlace), or else under a short name that every way out of the
// program removes; nothing else is ever removed. A file that it replaces gives it its
// permissions. For "-" the work is done in a nameless file in the temporary directory, copied
// to standard output at Commit: the writers seek, and a failed conversion sends nothing;
// likewise for a device or a named pipe at `path`, which is written to, never replaced.
//
// A file at `path` in a folder that cannot take a new file cannot be replaced: it is refused,
// "cannot replace OUT: its folder cannot take a new file", unless `force`, with which it is
// written over in place (inPlace()), as cp does, so that a failure leaves it broken.
class OutputFile {
  public:
    // `replace` false (-n): a file at `path` is never replaced, even one that comes during the
    // work, and a dangling link at `path` is not written through.
    explicit OutputFile(const std::string& path, bool replace = true, bool force = false);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    sys::File file() const { return file_; }
    // The output's name in messages: "standard output" for "-".
    const std::string& path() const { return path_; }
    // Where working files for this output go: beside it, or the temporary directory.
    const std::string& workDirectory() const { return workDirectory_; }
    // Closes the file and puts it in its place; throws when either fails. False when a file
    // that is not to be replaced is there: the work is dropped.
    bool Commit();
    // After the plug-in failed to write the file: the system's reason, in words, where it can be
    // found; and the name of what was being written, for the message.
    std::string WhyWritesFail() const;
    std::string writtenName() const;
    // Whether the file at `path` is being written over in place: a failure now leaves it broken.
    bool inPlace() const { return inPlace_; }

  private:
    std::string path_;
    std::string target_;
    std::string workDirectory_;
    std::string temporary_;  // empty while the file has no name
    bool replace_ = true;
    bool inPlace_ = false;
    // Where the bytes are sent at Commit, for "-" or a device or a pipe; kNoFile for a file.
    sys::File destination_ = sys::kNoFile;
    bool ownDestination_ = false;
    sys::File file_ = sys::kNoFile;
};

// Rows of a fixed size kept on disk beside the output, not in memory: an image of 30000 x 30000
// pixels does not fit comfortably in memory, and the file has no name, so it vanishes with the
// program however it ends.
class SpoolFile {
  public:
    SpoolFile(const std::string& directory, size_t rowBytes);
    ~SpoolFile();
    SpoolFile(const SpoolFile&) = delete;
    SpoolFile& operator=(const SpoolFile&) = delete;

    // `count` consecutive rows from `row` on.
    void Put(int row, int count, const uint8_t* rows);
    void Get(int row, uint8_t* bytes) const;

  private:
    sys::File file_ = sys::kNoFile;
    std::string what_;
    size_t rowBytes_;
};

}  // namespace tgahost::cli
