/*
 * Wraps the dynamic loader: the handle that OpenModule returns serves the symbol lookup and the
 * link-map query until CloseModule gives it up.
 */
#include <dlfcn.h>
#include <link.h>

#include "tgahost/kit/Module.h"

namespace tgahost::os {

void* OpenModule(const std::string& path, std::string* error) {
    // RTLD_NOW makes an unresolved function fail here, with a message, instead of at its first
    // call.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) *error = dlerror();
    return module;
}

void* FindSymbol(void* module, const char* name) {
    return dlsym(module, name);
}

void CloseModule(void* module) {
    dlclose(module);
}

const void* ModuleInstance(void* module) {
    link_map* map = nullptr;
    if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return nullptr;
    return reinterpret_cast<const void*>(map->l_addr);
}

}  // namespace tgahost::os
