#include "plugin/format/tga/host/Buffers.h"
#include "plugin/format/tga/host/ResultCodes.h"
#include "plugin/format/tga/read/ReadSteps.h"
#include "plugin/format/tga/read/TgaLayout.h"

namespace tga {
namespace {

constexpr uint8_t kLockMoveable = 1;

// The address of a buffer that may not have been asked for; null for none.
uint8_t* Lock(const HostBufferSuite* buffers, HostBufferId id) {
    return id != nullptr ? static_cast<uint8_t*>(LockBuffer(buffers, id, kLockMoveable)) : nullptr;
}

}  // namespace

int16_t SetUpReadBuffers(TargaGlobals* globals, int32_t rowStride) {
    HostFormatRecord* record = globals->record;
    const HostBufferSuite* buffers = record->bufferSuite;
    // Rows of up to 120000 bytes and 30000 of them: the image's size needs more than 32 bits.
    uint64_t stride = uint64_t(uint32_t(rowStride));
    uint64_t imageBytes = uint64_t(uint16_t(record->rows)) * stride;
    uint64_t chunkBytes = imageBytes < kChunkTarget ? imageBytes : kChunkTarget;
    uint64_t chunkRows = stride != 0 ? chunkBytes / stride : 0;
    globals->chunkRows = int16_t(chunkRows < 1 ? 1 : chunkRows);

    RecordFailure(globals, AllocateBuffer(buffers, int64_t(globals->chunkRows) * int64_t(stride),
                                          &globals->rowBufId));
    if (globals->result != kNoErr) return globals->result;

    globals->bufSize = 0;
    if (globals->bytesLeft != 0) {
        globals->bufSize =
            globals->bytesLeft < kReadBufferSize ? globals->bytesLeft : kReadBufferSize;
        RecordFailure(globals, AllocateBuffer(buffers, globals->bufSize, &globals->readBufId));
        if (globals->result != kNoErr) return globals->result;
    }
    if (globals->carrySize != 0) {
        RecordFailure(globals, AllocateBuffer(buffers, globals->carrySize, &globals->carryBufId));
        if (globals->result != kNoErr) return globals->result;
    }
    if (globals->iccSize != 0) {
        globals->iccHandle = record->handleSuite->newHandle(globals->iccSize);
        if (globals->iccHandle == nullptr) return globals->result = kErrMemFull;
    }

    // A host whose lock gives null has no memory to give: nothing is written through it, no
    // rows are offered, and read start releases every buffer obtained.
    globals->rowBuf = static_cast<uint8_t*>(LockBuffer(buffers, globals->rowBufId, kLockMoveable));
    globals->readBuf = Lock(buffers, globals->readBufId);
    globals->carryBuf = Lock(buffers, globals->carryBufId);
    if (globals->rowBuf == nullptr ||
        (globals->readBufId != nullptr && globals->readBuf == nullptr) ||
        (globals->carryBufId != nullptr && globals->carryBuf == nullptr)) {
        globals->rowBuf = globals->readBuf = globals->carryBuf = nullptr;
        return globals->result = kErrMemFull;
    }
    record->pixels = globals->rowBuf;
    return globals->result;
}

}  // namespace tga
