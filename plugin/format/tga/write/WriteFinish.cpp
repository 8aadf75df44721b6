#include "plugin/format/tga/write/Write.h"

namespace tga {

// Writing arrives with its own change; until then the selector reports result.
void WriteFinish(HostFormatRecord*, TargaGlobals*, int16_t* resultSlot) {
    *resultSlot = 0;
}

}  // namespace tga
