// The few file calls that tests make, on POSIX descriptors.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace tgatest::os {

inline constexpr intptr_t kNoFile = -1;

enum class Access { kRead, kWrite, kReadWrite };

// A new, empty file open for reading and writing; its path in `path`.
inline intptr_t CreateTempFile(std::string* path) {
    char name[] = "/tmp/tga-test-XXXXXX";
    int fd = mkstemp(name);
    *path = fd >= 0 ? name : "";
    return fd;
}

inline intptr_t OpenFile(const std::string& path, Access access) {
    int flags = access == Access::kRead ? O_RDONLY : access == Access::kWrite ? O_WRONLY : O_RDWR;
    return open(path.c_str(), flags);
}

inline void CloseFile(intptr_t file) {
    close(int(file));
}
inline void RemoveFile(const std::string& path) {
    unlink(path.c_str());
}

inline bool WriteAll(intptr_t file, const uint8_t* data, size_t size) {
    return write(int(file), data, size) == ssize_t(size);
}

inline int64_t SeekTo(intptr_t file, int64_t position) {
    return lseek(int(file), off_t(position), SEEK_SET);
}
inline int64_t Position(intptr_t file) {
    return lseek(int(file), 0, SEEK_CUR);
}

// The length, without moving the position.
inline int64_t Length(intptr_t file) {
    off_t here = lseek(int(file), 0, SEEK_CUR);
    off_t end = lseek(int(file), 0, SEEK_END);
    lseek(int(file), here, SEEK_SET);
    return end;
}

inline bool ReadAt(intptr_t file, int64_t offset, uint8_t* data, size_t size) {
    return pread(int(file), data, size, off_t(offset)) == ssize_t(size);
}

// Files grown this way are sparse on every file system that can hold them.
inline bool SetLength(intptr_t file, int64_t length) {
    return ftruncate(int(file), off_t(length)) == 0;
}

}  // namespace tgatest::os
