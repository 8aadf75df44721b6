// The entry point of a console program whose code begins at main. The C run time DLL keeps the
// arguments and the environment; the module's initializers run before main, and its exit table
// from the C run time's exit, so that a program that calls exit itself runs it too.
#include <corecrt_startup.h>
#include <stdlib.h>

#include "platform/msvc/runtime/Module.h"

extern "C" int main(int count, char** arguments, char** environment);

namespace {

void __cdecl EndProgram() {
    tga::crt::EndModule();
}

}  // namespace

extern "C" int mainCRTStartup() {
    tga::crt::InitSecurityCookie();
    _set_app_type(_crt_console_app);
    // Wildcards are the program's to expand, as a shell of Windows leaves them.
    if (_configure_narrow_argv(_crt_argv_unexpanded_arguments) != 0 ||
        _initialize_narrow_environment() != 0 || !tga::crt::StartModule()) {
        _exit(255);
    }
    _crt_atexit(&EndProgram);
    exit(main(*__p___argc(), *__p___argv(), _get_initial_narrow_environment()));
}
