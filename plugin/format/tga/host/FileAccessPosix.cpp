// The file primitives on a POSIX file descriptor held in the record's file handle.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "plugin/format/tga/host/FileAccess.h"
#include "plugin/format/tga/host/ResultCodes.h"

namespace tga {
namespace {

int Descriptor(HostFileHandle file) {
    return static_cast<int>(file);
}

}  // namespace

int16_t GetFileLength(HostFileHandle file, uint32_t* length, uint32_t* high) {
    struct stat status;
    // Only the low 32 bits of the length count, as the Windows call without its high part. A
    // caller that takes the high part too can tell low bits of all ones from the failure value.
    bool known = fstat(Descriptor(file), &status) == 0;
    uint32_t answer = known ? uint32_t(status.st_size) : kFileFailure;
    if (high != nullptr) *high = known ? uint32_t(uint64_t(status.st_size) >> 32) : 0;
    if (!known || (answer == kFileFailure && high == nullptr)) {
        *length = 0;
        return kErrIo;
    }
    *length = answer;
    return kNoErr;
}

int16_t SeekFile(HostFileHandle file, int16_t mode, uint32_t offset) {
    int whence = mode == kSeekFromStart ? SEEK_SET : mode == kSeekFromEnd ? SEEK_END : SEEK_CUR;
    // The offset is a signed 32-bit distance: 0x80000000 and more move backwards.
    off_t position = lseek(Descriptor(file), off_t(int32_t(offset)), whence);
    if (uint32_t(position) == kFileFailure) return kErrIo;
    return mode >= kSeekFromStart && mode <= kSeekFromCurrent ? kNoErr : kErrBadParameters;
}

int16_t ReadExact(HostFileHandle file, uint32_t* count, void* destination) {
    ssize_t done;
    do {
        done = read(Descriptor(file), destination, *count);
    } while (done < 0 && errno == EINTR);
    if (done < 0) return kErrIo;
    bool complete = uint32_t(done) == *count;
    *count = uint32_t(done);
    return complete ? kNoErr : kErrEof;
}

int16_t WriteExact(HostFileHandle file, uint32_t* count, const void* source) {
    ssize_t done;
    do {
        done = write(Descriptor(file), source, *count);
    } while (done < 0 && errno == EINTR);
    if (done < 0) return kErrIo;
    bool complete = uint32_t(done) == *count;
    *count = uint32_t(done);
    return complete ? kNoErr : kErrIo;
}

}  // namespace tga
