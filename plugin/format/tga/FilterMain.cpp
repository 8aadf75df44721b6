/*
 * Creates an instance's globals when its data slot is empty, then passes the selector to
 * DispatchSelector. The slot holds the host handle, so later calls reach the same state.
 */
#include "plugin/format/tga/FilterMain.h"

#include <cstring>

#include "plugin/format/tga/Dispatch.h"
#include "plugin/format/tga/host/ResultCodes.h"

using namespace tga;

extern "C" int FilterMain(int16_t selector, HostFormatRecord* record, intptr_t* dataSlot,
                          int16_t* resultSlot) {
    if (*dataSlot == 0) {
        HostHandle handle = record->handleSuite->newHandle(sizeof(TargaGlobals));
        if (handle == nullptr) {
            // The slot stays null, so the next call of any selector tries again.
            *resultSlot = kErrMemFull;
            return 0;
        }
        std::memset(*handle, 0, sizeof(TargaGlobals));
        auto* fresh = static_cast<TargaGlobals*>(*handle);
        // Only 16 bytes go into the 17-byte field; the zeroing above supplies the terminator.
        std::memcpy(fresh->footerSignature, kFooterSignature, kFooterSignatureLength);
        *dataSlot = reinterpret_cast<intptr_t>(handle);
    }
    // The slot keeps the handle, not the block's address, so each call dereferences it again.
    auto* globals = static_cast<TargaGlobals*>(*reinterpret_cast<HostHandle>(*dataSlot));
    DispatchSelector(selector, record, globals, resultSlot);
    return 0;
}
