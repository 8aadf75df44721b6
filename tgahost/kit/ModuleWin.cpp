/*
 * Loads modules through the Windows loader, turning the UTF-8 path into UTF-16 on the way in and
 * the system's message back into UTF-8 on the way out. The HMODULE travels as a plain void
 * pointer, which the other functions cast back.
 */
#include <windows.h>

#include <iterator>

#include "tgahost/kit/Module.h"

namespace tgahost::os {
namespace {

// Paths are UTF-8; the loader takes UTF-16, and gives its messages so too.
std::wstring Wide(const std::string& text) {
    // With no output buffer the first call only measures. The size is given, so the count has no
    // terminator in it; an empty text gives 0 and an empty string.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

std::string Narrow(const wchar_t* text, int size) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, size, nullptr, 0, nullptr, nullptr);
    std::string narrow(size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

}  // namespace

void* OpenModule(const std::string& path, std::string* error) {
    HMODULE module = LoadLibraryW(Wide(path).c_str());
    if (module == nullptr) {
        // Read before any other system call, which could overwrite the thread's error code.
        DWORD code = GetLastError();
        wchar_t text[512] = {};
        DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, text, DWORD(std::size(text)), nullptr);
        // System messages end in a line break; a text of nothing else falls back to the code's
        // number.
        while (length > 0 && (text[length - 1] == L'\n' || text[length - 1] == L'\r'))
            --length;
        *error = path + ": " +
                 (length > 0 ? Narrow(text, int(length)) : "error " + std::to_string(code));
    }
    return module;
}

void* FindSymbol(void* module, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void CloseModule(void* module) {
    FreeLibrary(static_cast<HMODULE>(module));
}

// A module's handle is the address at which the loader mapped its image.
const void* ModuleInstance(void* module) {
    return module;
}

}  // namespace tgahost::os
