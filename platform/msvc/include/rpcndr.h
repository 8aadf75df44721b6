// Wine's rpcndr.h, which <windows.h> brings in, defines "small" as char for the interface
// compiler's types: a name that ordinary code uses for its own variables. It is taken back once
// the header has used it.
#pragma once

#include_next <rpcndr.h>

#undef small
