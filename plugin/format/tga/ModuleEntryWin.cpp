// The loader's notifications of process and thread attach and detach reach the module entry;
// the instance handle is the module's own.
#include <windows.h>

#include "plugin/format/tga/ModuleEntry.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    return tga::ModuleEntry(instance, reason, reserved) ? TRUE : FALSE;
}
