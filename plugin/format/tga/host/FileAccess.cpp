// The gathering of a save's rows into large writes, on top of WriteExact on either system.
#include <cstring>
#include <new>

#include "plugin/format/tga/host/FileAccess.h"
#include "plugin/format/tga/host/ResultCodes.h"

namespace tga {
namespace {

int16_t WriteThrough(GatheredWrites* writes, const void* source, uint32_t count) {
    if (count == 0) return kNoErr;
    uint32_t written = count;
    // WriteExact replaces the count with the bytes really written, hence the local copy.
    writes->failure = WriteExact(writes->file, &written, source);
    return writes->failure;
}

int16_t WriteHeld(GatheredWrites* writes) {
    const uint32_t held = writes->held;
    writes->held = 0;
    // Only the first block can be shortened by the lead; from here on a full block is gathered.
    // The count is taken and cleared beforehand, so a failed block is not written again.
    writes->fill = kWriteBlockBytes;
    return WriteThrough(writes, writes->block, held);
}

}  // namespace

void BeginGatheredWrites(GatheredWrites* writes, HostFileHandle file, uint32_t lead) {
    writes->file = file;
    writes->block = new (std::nothrow) uint8_t[kWriteBlockBytes];
    writes->held = 0;
    // A lead of 18 gives 131072 - 18 = 131054 bytes. A lead that is a multiple of the block size
    // gives a full block, so the result is never zero.
    writes->fill = kWriteBlockBytes - lead % kWriteBlockBytes;
    writes->failure = kNoErr;
}

int16_t GatherWrite(GatheredWrites* writes, const void* source, uint32_t count) {
    if (writes->failure != kNoErr) return writes->failure;
    if (writes->block == nullptr) return WriteThrough(writes, source, count);
    const auto* bytes = static_cast<const uint8_t*>(source);
    while (count > 0) {
        // A whole block or more with nothing held goes to the file as it lies.
        if (writes->held == 0 && count >= writes->fill) return WriteThrough(writes, bytes, count);
        const uint32_t room = writes->fill - writes->held;
        // Capped at the room left, so `held` never passes `fill` and the copy stays inside the
        // block.
        const uint32_t piece = count < room ? count : room;
        std::memcpy(writes->block + writes->held, bytes, piece);
        writes->held += piece;
        bytes += piece;
        count -= piece;
        if (writes->held == writes->fill && WriteHeld(writes) != kNoErr) return writes->failure;
    }
    return kNoErr;
}

int16_t EndGatheredWrites(GatheredWrites* writes) {
    // After a failure the held bytes are dropped, but the block is still released below.
    if (writes->failure == kNoErr && writes->held > 0) WriteHeld(writes);
    delete[] writes->block;
    writes->block = nullptr;
    writes->held = 0;
    return writes->failure;
}

}  // namespace tga
