// On Linux the loader's process attach and detach are the module's load-time constructor and
// destructor; the instance handle is the address at which the module's image begins.
#include <dlfcn.h>

#include "plugin/format/tga/ModuleEntry.h"

namespace tga {
namespace {

__attribute__((constructor)) void AttachModule() {
    Dl_info info{};
    ModuleInstance instance = nullptr;
    if (dladdr(reinterpret_cast<const void*>(&AttachModule), &info) != 0) {
        instance = info.dli_fbase;
    }
    ModuleEntry(instance, kProcessAttach, nullptr);
}

__attribute__((destructor)) void DetachModule() {
    ModuleEntry(nullptr, kProcessDetach, nullptr);
}

}  // namespace
}  // namespace tga
