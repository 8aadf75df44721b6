/*
 * Forwards buffer allocation, locking and freeing to the host's callback table, each after the
 * same check of that table. When the check fails, allocation reports an out-of-memory code,
 * locking returns null and freeing does nothing.
 */
#include "plugin/format/tga/host/Buffers.h"

#include "plugin/format/tga/host/ResultCodes.h"

namespace tga {
namespace {

// Every wrapper applies the whole test, whatever slot it calls. Slot 5 is not tested.
bool SuiteUsable(const HostBufferSuite* suite) {
    return suite != nullptr && suite->version == kBufferSuiteVersion &&
           suite->procCount >= kBufferSuiteMinProcs && suite->slot0 && suite->lock &&
           suite->slot2 && suite->free && suite->slot4 && suite->allocate && suite->slot7;
}

}  // namespace

int16_t AllocateBuffer(const HostBufferSuite* suite, int64_t size, HostBufferId* bufferId) {
    *bufferId = nullptr;
    // The ID is already null here, so a refused suite leaves the caller with no stale ID.
    if (!SuiteUsable(suite)) return kErrMemFull;
    return suite->allocate(size, bufferId);
}

void* LockBuffer(const HostBufferSuite* suite, HostBufferId bufferId, uint8_t flag) {
    return SuiteUsable(suite) ? suite->lock(bufferId, flag) : nullptr;
}

void FreeBuffer(const HostBufferSuite* suite, HostBufferId bufferId) {
    if (SuiteUsable(suite)) suite->free(bufferId);
}

}  // namespace tga
