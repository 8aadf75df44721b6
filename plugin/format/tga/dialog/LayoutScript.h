// The dialog's layout script as loaded from the module's own resources.
#pragma once

#include <sstream>

#include "platform/kry/KryCore.h"

namespace tga {

struct LayoutScript {
    krycore::ByteArray bytes;   // the resource's bytes and one zero byte
    std::istringstream stream;  // the text up to the first zero byte, for the parser
};

// Raises what the resource reader raises when the module has no such script.
LayoutScript LoadLayoutScript(const char* name);

}  // namespace tga
