// A temporary file for tests: created with given bytes, open for reading and writing at
// position 0, removed afterwards. handle() is the operating system's handle, as the record's
// fileHandle holds it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#include "tests/support/FileCallsWin.h"
#else
#include <fcntl.h>
#include <sys/stat.h>

#include "tests/support/FileCallsPosix.h"
#endif

namespace tgatest {

using os::Access;

class TempFile {
  public:
    explicit TempFile(const std::vector<uint8_t>& bytes = {}) {
        file_ = os::CreateTempFile(&path_);
        if (file_ != os::kNoFile && !bytes.empty() &&
            !os::WriteAll(file_, bytes.data(), bytes.size())) {
            os::CloseFile(file_);
            file_ = os::kNoFile;
        }
        Rewind();
    }
    ~TempFile() {
        for (intptr_t other : others_)
            os::CloseFile(other);
        if (file_ != os::kNoFile) os::CloseFile(file_);
        if (!path_.empty()) os::RemoveFile(path_);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    intptr_t handle() const { return file_; }
    const std::string& path() const { return path_; }
    void Rewind() const { Seek(0); }
    void Seek(int64_t position) const { os::SeekTo(file_, position); }
    int64_t position() const { return os::Position(file_); }

    // Grows or cuts the file, keeping the position; a file grown to gigabytes is sparse, and
    // where the file system cannot make it so this fails.
    bool Resize(int64_t length) const { return os::SetLength(file_, length); }
    // Writes bytes at an offset, growing the file as need be, and keeps the position.
    bool WriteAt(int64_t offset, const std::vector<uint8_t>& bytes) const {
        int64_t position = this->position();
        bool written =
            os::SeekTo(file_, offset) == offset && os::WriteAll(file_, bytes.data(), bytes.size());
        Seek(position);
        return written;
    }

    // A second handle of the same file with only the access given, closed with the file: a
    // read through a write-only handle fails, and so does a write through a read-only one.
    intptr_t OpenAgain(Access access) {
        intptr_t other = os::OpenFile(path_, access);
        if (other != os::kNoFile) others_.push_back(other);
        return other;
    }

    std::vector<uint8_t> Contents() const {
        int64_t length = os::Length(file_);
        std::vector<uint8_t> bytes(size_t(length < 0 ? 0 : length));
        if (!os::ReadAt(file_, 0, bytes.data(), bytes.size())) bytes.clear();
        return bytes;
    }

  private:
    intptr_t file_ = os::kNoFile;
    std::string path_;
    std::vector<intptr_t> others_;
};

// A temporary directory for tests of programs that make files of their own: files are named
// in it, written, read and listed here, and the directory goes with everything in it.
class TempDir {
  public:
    TempDir() {
        std::error_code error;
        const std::filesystem::path base = std::filesystem::temp_directory_path(error);
        std::random_device random;
        for (int attempt = 0; attempt < 100 && path_.empty() && !error; ++attempt) {
            std::filesystem::path path = base / ("tga-test-dir-" + std::to_string(random()));
            if (std::filesystem::create_directory(path, error)) path_ = path.string();
        }
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string Path(const std::string& name) const { return path_ + "/" + name; }

    bool Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        out.close();
        return !out.fail();
    }
    // Write, making the folders of `name` first where they are missing.
    bool WriteBelow(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path(), error);
        return Write(name, bytes);
    }
    // The file's bytes; empty when there is no such file.
    std::vector<uint8_t> Read(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    bool Exists(const std::string& name) const {
        std::error_code ignored;
        return std::filesystem::exists(Path(name), ignored);
    }
    // Every entry but . and .., hidden ones too, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        std::error_code error;
        for (std::filesystem::directory_iterator entry(path_, error), end; !error && entry != end;
             entry.increment(error)) {
            names.push_back(entry->path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
#if !defined(_WIN32)
    // A named pipe, for feeding a program at a pace the test sets.
    bool MakeFifo(const std::string& name) const {
        return mkfifo(Path(name).c_str(), 0600) == 0;
    }
    // For writing into a file or a named pipe; the caller closes the descriptor.
    int OpenForWriting(const std::string& name) const {
        return open(Path(name).c_str(), O_WRONLY | O_CREAT, 0644);
    }
#endif

  private:
    std::string path_;
};

}  // namespace tgatest
