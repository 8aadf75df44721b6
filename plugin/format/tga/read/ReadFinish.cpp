/*
 * Gives back what a read holds, its three buffers and the profile's handle, and clears each
 * pointer so that a repeated call frees nothing twice.
 */
#include "plugin/format/tga/host/Buffers.h"
#include "plugin/format/tga/read/Read.h"
#include "plugin/format/tga/read/ReadSteps.h"

namespace tga {
namespace {

// Buffers are freed while still locked; the host's free takes them so.
void Release(const HostBufferSuite* suite, HostBufferId* id, uint8_t** address) {
    // An uncompressed image, for one, has no carry buffer.
    if (*id == nullptr) return;
    FreeBuffer(suite, *id);
    *id = nullptr;
    *address = nullptr;
}

}  // namespace

void ReleaseProfile(TargaGlobals* globals) {
    if (globals->iccHandle == nullptr) return;
    globals->record->handleSuite->disposeHandle(globals->iccHandle);
    globals->iccHandle = nullptr;
    // Read start copies this size to the record beside the handle, so a dropped profile must leave
    // 0 here.
    globals->iccSize = 0;
}

void ReadFinish(TargaGlobals* globals) {
    HostFormatRecord* record = globals->record;
    Release(record->bufferSuite, &globals->readBufId, &globals->readBuf);
    Release(record->bufferSuite, &globals->rowBufId, &globals->rowBuf);
    Release(record->bufferSuite, &globals->carryBufId, &globals->carryBuf);
    ReleaseProfile(globals);
}

}  // namespace tga
