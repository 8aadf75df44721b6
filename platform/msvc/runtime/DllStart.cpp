// The entry point of a DLL of the Windows build. The loader calls it on process and thread
// attach and detach; the module's own DllMain sees every call, after the module's initializers
// on attach and before its exit table on detach, as with the platform's own start-up.
#include <windows.h>

#include "platform/msvc/runtime/Module.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

extern "C" BOOL WINAPI _DllMainCRTStartup(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        tga::crt::InitSecurityCookie();
        if (!tga::crt::StartModule()) {
            tga::crt::EndModule();
            return FALSE;
        }
        if (!DllMain(instance, reason, reserved)) {
            tga::crt::EndModule();
            return FALSE;
        }
        return TRUE;
    }
    BOOL result = DllMain(instance, reason, reserved);
    if (reason == DLL_PROCESS_DETACH) tga::crt::EndModule();
    return result;
}
