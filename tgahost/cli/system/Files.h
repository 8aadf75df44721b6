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

// The output of a command. Nothing appears at `path` until Commit; destroyed uncommitted, the
// partial file is removed. A second Ctrl-C while it exists removes it too (Interrupt.h).
class OutputFile {
  public:
    explicit OutputFile(const std::string& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    sys::File file() const { return file_; }
    const std::string& path() const { return path_; }
    // Closes the file and puts it in its place; throws when either fails.
    void Commit();

  private:
    std::string path_;
    std::string temporary_;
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

    size_t rowBytes() const { return rowBytes_; }
    // `count` consecutive rows from `row` on.
    void Put(int row, int count, const uint8_t* rows);
    void Get(int row, uint8_t* bytes) const;

  private:
    sys::File file_ = sys::kNoFile;
    size_t rowBytes_;
};

}  // namespace tgahost::cli
