// The UI libraries are shared libraries, as the host's own are: the host and the plug-in that it
// loads work on the same nodes, so both must see one copy of the classes and their type
// information.
#pragma once

#if defined(_WIN32) && defined(tgakry_EXPORTS)
#define KRY_API __declspec(dllexport)
#elif defined(_WIN32)
#define KRY_API __declspec(dllimport)
#else
#define KRY_API __attribute__((visibility("default")))
#endif
