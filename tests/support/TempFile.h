// A temporary file for tests: created with given bytes, open for reading and writing at
// position 0, removed afterwards. handle() is the operating system's handle, as the record's
// fileHandle holds it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#if defined(_WIN32)
#include "tests/support/FileCallsWin.h"
#else
#include <dirent.h>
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

// Only the program's tests use it, and the program is built for Linux only so far.
#if !defined(_WIN32)
// A temporary directory for tests of programs that make files of their own: files are named
// in it, written, read and listed here, and the directory goes with everything in it.
class TempDir {
  public:
    TempDir() {
        char name[] = "/tmp/tga-test-dir-XXXXXX";
        if (mkdtemp(name) != nullptr) path_ = name;
    }
    ~TempDir() {
        for (const std::string& name : Names())
            unlink(Path(name).c_str());
        rmdir(path_.c_str());
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string Path(const std::string& name) const { return path_ + "/" + name; }

    bool Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        int fd = open(Path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return false;
        bool written = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
        return close(fd) == 0 && written;
    }
    // The file's bytes; empty when there is no such file.
    std::vector<uint8_t> Read(const std::string& name) const {
        std::vector<uint8_t> bytes;
        int fd = open(Path(name).c_str(), O_RDONLY);
        if (fd < 0) return bytes;
        uint8_t block[65536];
        for (ssize_t got; (got = read(fd, block, sizeof block)) > 0;) {
            bytes.insert(bytes.end(), block, block + got);
        }
        close(fd);
        return bytes;
    }
    bool Exists(const std::string& name) const {
        struct stat status {};
        return stat(Path(name).c_str(), &status) == 0;
    }
    // A named pipe, for feeding a program at a pace the test sets.
    bool MakeFifo(const std::string& name) const { return mkfifo(Path(name).c_str(), 0600) == 0; }
    // For writing into a file or a named pipe; the caller closes the descriptor.
    int OpenForWriting(const std::string& name) const {
        return open(Path(name).c_str(), O_WRONLY | O_CREAT, 0644);
    }
    // Every entry but . and .., hidden ones too, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        DIR* dir = opendir(path_.c_str());
        if (dir == nullptr) return names;
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    std::string path_;
};
#endif

}  // namespace tgatest
