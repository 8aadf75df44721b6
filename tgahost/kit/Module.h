// Loading a plug-in module with the operating system's loader; one small file per system.
#pragma once

#include <string>

namespace tgahost::os {

// The loaded module, or null with the loader's message in `error`.
void* OpenModule(const std::string& path, std::string* error);
void* FindSymbol(void* module, const char* name);
void CloseModule(void* module);

}  // namespace tgahost::os
