// Loading a plug-in module with the operating system's loader; one small file per system.
#pragma once

#include <string>

namespace tgahost::os {

// The loaded module, or null with the loader's message in `error`.
void* OpenModule(const std::string& path, std::string* error);
void* FindSymbol(void* module, const char* name);
void CloseModule(void* module);
// The module's instance handle: the address at which its image begins, through which its
// resources are found.
const void* ModuleInstance(void* module);

}  // namespace tgahost::os
