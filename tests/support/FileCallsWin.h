// The few file calls that tests make, on Windows file handles: files are created and opened
// with CreateFile, and their HANDLEs go into the record as the host passes them.
#pragma once

#include <windows.h>
#include <winioctl.h>

#include <cstdint>
#include <string>

namespace tgatest::os {

inline const intptr_t kNoFile = reinterpret_cast<intptr_t>(INVALID_HANDLE_VALUE);

enum class Access { kRead, kWrite, kReadWrite };

inline HANDLE AsHandle(intptr_t file) {
    return reinterpret_cast<HANDLE>(file);
}

inline intptr_t OpenFile(const std::string& path, Access access) {
    DWORD rights = access == Access::kRead    ? GENERIC_READ
                   : access == Access::kWrite ? GENERIC_WRITE
                                              : GENERIC_READ | GENERIC_WRITE;
    HANDLE handle = CreateFileA(path.c_str(), rights, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return reinterpret_cast<intptr_t>(handle);
}

// A new, empty file open for reading and writing; its path in `path`.
inline intptr_t CreateTempFile(std::string* path) {
    char directory[MAX_PATH + 1];
    char name[MAX_PATH + 1];
    path->clear();
    DWORD length = GetTempPathA(sizeof directory, directory);
    if (length == 0 || length > MAX_PATH || GetTempFileNameA(directory, "tga", 0, name) == 0) {
        return kNoFile;
    }
    *path = name;
    return OpenFile(*path, Access::kReadWrite);
}

inline void CloseFile(intptr_t file) {
    CloseHandle(AsHandle(file));
}
inline void RemoveFile(const std::string& path) {
    DeleteFileA(path.c_str());
}

inline bool WriteAll(intptr_t file, const uint8_t* data, size_t size) {
    DWORD done = 0;
    return WriteFile(AsHandle(file), data, DWORD(size), &done, nullptr) && done == size;
}

inline int64_t SeekTo(intptr_t file, int64_t position) {
    LARGE_INTEGER distance, moved;
    distance.QuadPart = position;
    return SetFilePointerEx(AsHandle(file), distance, &moved, FILE_BEGIN) ? moved.QuadPart : -1;
}

inline int64_t Position(intptr_t file) {
    LARGE_INTEGER zero{}, here;
    return SetFilePointerEx(AsHandle(file), zero, &here, FILE_CURRENT) ? here.QuadPart : -1;
}

inline int64_t Length(intptr_t file) {
    LARGE_INTEGER size;
    return GetFileSizeEx(AsHandle(file), &size) ? size.QuadPart : -1;
}

inline bool ReadAt(intptr_t file, int64_t offset, uint8_t* data, size_t size) {
    int64_t here = Position(file);
    DWORD done = 0;
    bool read = SeekTo(file, offset) == offset &&
                ReadFile(AsHandle(file), data, DWORD(size), &done, nullptr) && done == size;
    SeekTo(file, here);
    return read;
}

// Marked sparse first, so that growing a file to gigabytes costs no disk space; growing fails
// where the file system cannot hold sparse files. The position is kept.
inline bool SetLength(intptr_t file, int64_t length) {
    DWORD returned = 0;
    bool sparse = DeviceIoControl(AsHandle(file), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0,
                                  &returned, nullptr);
    if (!sparse && length > Length(file)) return false;
    int64_t here = Position(file);
    bool grown = SeekTo(file, length) == length && SetEndOfFile(AsHandle(file));
    SeekTo(file, here);
    return grown;
}

}  // namespace tgatest::os
