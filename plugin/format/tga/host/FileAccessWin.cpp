// The file primitives on the Windows file handle held in the record's file handle.
#include <windows.h>

#include "plugin/format/tga/host/FileAccess.h"
#include "plugin/format/tga/host/ResultCodes.h"

namespace tga {
namespace {

HANDLE Handle(HostFileHandle file) {
    return reinterpret_cast<HANDLE>(file);
}

}  // namespace

int16_t GetFileLength(HostFileHandle file, uint32_t* length, uint32_t* high) {
    // The low 32 bits are the answer. Without the high part a length whose low bits are all ones
    // cannot be told from the call's failure value, so it counts as a failure; with it, the
    // system's last error tells them apart.
    DWORD upper = 0;
    if (high != nullptr) SetLastError(NO_ERROR);
    DWORD answer = GetFileSize(Handle(file), high != nullptr ? &upper : nullptr);
    bool failed = answer == kFileFailure && (high == nullptr || GetLastError() != NO_ERROR);
    if (high != nullptr) *high = failed ? 0 : upper;
    if (failed) {
        *length = 0;
        return kErrIo;
    }
    *length = answer;
    return kNoErr;
}

int16_t SeekFile(HostFileHandle file, int16_t mode, uint32_t offset) {
    DWORD method = mode == kSeekFromStart ? FILE_BEGIN
                   : mode == kSeekFromEnd ? FILE_END
                                          : FILE_CURRENT;
    // The offset is a signed 32-bit distance: 0x80000000 and more move backwards.
    DWORD position = SetFilePointer(Handle(file), LONG(int32_t(offset)), nullptr, method);
    if (position == kFileFailure) return kErrIo;
    return mode >= kSeekFromStart && mode <= kSeekFromCurrent ? kNoErr : kErrBadParameters;
}

int16_t ReadExact(HostFileHandle file, uint32_t* count, void* destination) {
    DWORD done = 0;
    if (!ReadFile(Handle(file), destination, *count, &done, nullptr)) return kErrIo;
    bool complete = done == *count;
    *count = done;
    return complete ? kNoErr : kErrEof;
}

int16_t WriteExact(HostFileHandle file, uint32_t* count, const void* source) {
    DWORD done = 0;
    if (!WriteFile(Handle(file), source, *count, &done, nullptr)) return kErrIo;
    bool complete = done == *count;
    *count = done;
    return complete ? kNoErr : kErrIo;
}

}  // namespace tga
