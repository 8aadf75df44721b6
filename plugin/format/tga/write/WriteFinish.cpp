#include "plugin/format/tga/write/Write.h"

namespace tga {

// The fields are cleared too, so that a stray write-continue finds no handles to use.
void WriteFinish(HostFormatRecord* record, TargaGlobals* globals, int16_t* resultSlot) {
    if (globals->writeRowHandle != nullptr) {
        record->handleSuite->disposeHandle(globals->writeRowHandle);
    }
    if (globals->writeRleHandle != nullptr) {
        record->handleSuite->disposeHandle(globals->writeRleHandle);
    }
    globals->writeRowHandle = nullptr;
    globals->writeRleHandle = nullptr;
    *resultSlot = 0;
}

}  // namespace tga
