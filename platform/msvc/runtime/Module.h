// What every module of the Windows build runs around its own code, in place of the static part
// of the platform's C run time: its C and C++ initializers before the entry point's work, its
// exit table (the destructors of its statics, registered through atexit) when it ends.
#pragma once

namespace tga::crt {

// Runs the module's initializers in the order of their sections; false when a C initializer
// failed, in which case the module must not run.
bool StartModule();

// Runs the exit table, newest entry first, and frees what the module's type names hold. Runs
// once; a second call does nothing.
void EndModule();

// Frees the undecorated type names that type_info::name made for this module.
void ReleaseTypeNames();

// The start-up's own security cookie, made before any function with a cookie returns.
void InitSecurityCookie();

}  // namespace tga::crt
