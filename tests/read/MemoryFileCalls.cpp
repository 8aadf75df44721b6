// The file primitives of the reader linked into this test program, on a MemoryFile: defined
// here, they keep the system's versions out of the program. The module the other tests load
// has its own.
#include <algorithm>
#include <cstring>

#include "plugin/format/tga/host/FileAccess.h"
#include "plugin/format/tga/host/ResultCodes.h"
#include "tests/read/MemoryFile.h"

namespace tga {
namespace {

tgatest::MemoryFile& FileOf(HostFileHandle file) {
    return *reinterpret_cast<tgatest::MemoryFile*>(file);
}

// The code of the first unused failure that matches the call, or 0.
int16_t Fails(tgatest::MemoryFile& file, tgatest::MemoryFile::Call call, uint32_t at) {
    auto& failures = file.failures;
    auto match = std::find_if(failures.begin(), failures.end(),
                              [&](const auto& f) { return f.call == call && f.at == at; });
    if (match == failures.end()) return kNoErr;
    const int16_t code = match->code;
    failures.erase(match);
    ++file.failed;
    return code;
}

}  // namespace

int16_t GetFileLength(HostFileHandle file, uint32_t* length, uint32_t* high) {
    *length = uint32_t(FileOf(file).bytes.size());
    if (high != nullptr) *high = 0;
    return kNoErr;
}

// A signed 32-bit distance, as the system's call takes it.
int16_t SeekFile(HostFileHandle handle, int16_t mode, uint32_t offset) {
    tgatest::MemoryFile& file = FileOf(handle);
    const int64_t base = mode == kSeekFromStart ? 0
                         : mode == kSeekFromEnd ? int64_t(file.bytes.size())
                                                : int64_t(file.position);
    const int64_t target = base + int32_t(offset);
    if (target < 0 || target > int64_t(UINT32_MAX)) return kErrIo;
    if (int16_t code = Fails(file, tgatest::MemoryFile::Call::kSeek, uint32_t(target))) return code;
    file.position = uint32_t(target);
    return kNoErr;
}

int16_t ReadExact(HostFileHandle handle, uint32_t* count, void* destination) {
    tgatest::MemoryFile& file = FileOf(handle);
    if (int16_t code = Fails(file, tgatest::MemoryFile::Call::kRead, file.position)) {
        *count = 0;
        return code;
    }
    const size_t size = file.bytes.size();
    const uint32_t done =
        file.position >= size ? 0 : uint32_t(std::min<size_t>(*count, size - file.position));
    if (done > 0) std::memcpy(destination, file.bytes.data() + file.position, done);
    file.position += done;
    const bool complete = done == *count;
    *count = done;
    return complete ? kNoErr : kErrEof;
}

int16_t WriteExact(HostFileHandle, uint32_t* count, const void*) {
    *count = 0;
    return kErrIo;  // nothing here writes
}

}  // namespace tga
