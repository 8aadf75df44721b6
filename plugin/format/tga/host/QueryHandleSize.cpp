#include "platform/os/MovableMemory.h"
#include "plugin/format/tga/host/Buffers.h"
#include "plugin/format/tga/host/ResultCodes.h"

namespace tga {

int16_t lastHandleError = 0;

int32_t QueryHandleSize(const HostHandleSuite* suite, HostHandle handle) {
    if (suite != nullptr && suite->handleSize != nullptr) return suite->handleSize(handle);

    // The host offers no size entry: ask the system for the movable block behind the handle.
    lastHandleError = 0;
    if (handle != nullptr) {
        if (auto block = platform::os::MovableBlockAt(*handle)) {
            return static_cast<int32_t>(platform::os::MovableSize(block));
        }
    }
    lastHandleError = kErrNilHandle;
    return 0;
}

}  // namespace tga
