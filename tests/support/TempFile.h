// A temporary file for tests: created with given bytes, open for reading and writing at
// position 0, removed afterwards. handle() is the operating system's handle, as the record's
// fileHandle holds it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#if defined(_WIN32)
#include "tests/support/FileCallsWin.h"
#else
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

}  // namespace tgatest
