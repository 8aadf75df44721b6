// The DllMain of a DLL that has none of its own, as the platform's run time gives one: the
// linker takes this file only when no other defines the name.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
