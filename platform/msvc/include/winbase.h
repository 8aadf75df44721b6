// Wine's winbase.h, with its structure member that bears the name of a function macro defined
// the same way first, so that the member is named as the code that uses it spells it; and a
// flag of symbolic links that Wine leaves out.
#pragma once

#define DeleteFile WINELIB_NAME_AW(DeleteFile)
#include_next <winbase.h>

#ifndef SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
#define SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE 0x2
#endif
