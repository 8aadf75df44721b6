// A temporary file for tests: created with given bytes, open for reading and writing at
// position 0, removed afterwards. handle() is the operating system's handle, as the record's
// fileHandle holds it.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tgatest {

class TempFile {
  public:
    explicit TempFile(const std::vector<uint8_t>& bytes = {}) {
        char name[] = "/tmp/tga-test-XXXXXX";
        fd_ = mkstemp(name);
        path_ = name;
        if (!bytes.empty() && write(fd_, bytes.data(), bytes.size()) != ssize_t(bytes.size())) {
            close(fd_);
            fd_ = -1;
        }
        Rewind();
    }
    ~TempFile() {
        if (fd_ >= 0) close(fd_);
        unlink(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    intptr_t handle() const { return fd_; }
    const std::string& path() const { return path_; }
    void Rewind() const { lseek(fd_, 0, SEEK_SET); }
    int64_t position() const { return lseek(fd_, 0, SEEK_CUR); }

    std::vector<uint8_t> Contents() const {
        std::vector<uint8_t> bytes(size_t(lseek(fd_, 0, SEEK_END)));
        if (pread(fd_, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size())) bytes.clear();
        return bytes;
    }

  private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace tgatest
