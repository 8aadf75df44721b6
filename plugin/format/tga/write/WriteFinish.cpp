/*
 * Disposes of the two row buffers that WriteStart allocates, when a save finishes, before a new
 * one starts or when a start fails.
 */
#include "plugin/format/tga/write/Write.h"

namespace tga {

void ReleaseWriteHandles(const HostFormatRecord* record, TargaGlobals* globals) {
    if (globals->writeRowHandle != nullptr) {
        record->handleSuite->disposeHandle(globals->writeRowHandle);
    }
    if (globals->writeRleHandle != nullptr) {
        record->handleSuite->disposeHandle(globals->writeRleHandle);
    }
    // Null marks them as gone, so a repeated release disposes of nothing twice.
    globals->writeRowHandle = nullptr;
    globals->writeRleHandle = nullptr;
}

void WriteFinish(HostFormatRecord* record, TargaGlobals* globals, int16_t* resultSlot) {
    ReleaseWriteHandles(record, globals);
    *resultSlot = 0;
}

}  // namespace tga
