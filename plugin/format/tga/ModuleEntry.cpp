#include "plugin/format/tga/ModuleEntry.h"

namespace tga {
namespace {

// Shared by all instances of the plug-in.
ModuleInstance moduleInstance = nullptr;

}  // namespace

bool ModuleEntry(ModuleInstance instance, uint32_t reason, void*) {
    if (reason == kProcessAttach) moduleInstance = instance;
    if (reason == kProcessDetach) moduleInstance = nullptr;
    return true;
}

ModuleInstance GetModuleInstance() {
    return moduleInstance;
}

}  // namespace tga
