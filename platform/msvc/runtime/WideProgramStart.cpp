// The entry point of a console program whose code begins at wmain, which takes its arguments
// and environment as UTF-16; otherwise as ProgramStart.cpp.
#include <corecrt_startup.h>
#include <stdlib.h>

#include "platform/msvc/runtime/Module.h"

extern "C" int wmain(int count, wchar_t** arguments, wchar_t** environment);

namespace {

void __cdecl EndProgram() {
    tga::crt::EndModule();
}

}  // namespace

extern "C" int wmainCRTStartup() {
    tga::crt::InitSecurityCookie();
    _set_app_type(_crt_console_app);
    if (_configure_wide_argv(_crt_argv_unexpanded_arguments) != 0 ||
        _initialize_wide_environment() != 0 || !tga::crt::StartModule()) {
        _exit(255);
    }
    _crt_atexit(&EndProgram);
    exit(wmain(*__p___argc(), *__p___wargv(), _get_initial_wide_environment()));
}
