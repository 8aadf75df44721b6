#pragma once

// Marks the few symbols that the module exports; everything else is hidden.
#if defined(_WIN32)
#define TGA_EXPORT __declspec(dllexport)
#else
#define TGA_EXPORT __attribute__((visibility("default")))
#endif
