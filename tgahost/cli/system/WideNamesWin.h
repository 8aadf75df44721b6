// The Windows layer's side of the program's UTF-8 names: the system's wide calls take and give
// UTF-16.
#pragma once

#include <string>

#include "tgahost/cli/system/WideText.h"

namespace tgahost::cli::sys {

inline std::wstring Wide(const std::string& text) {
    const std::u16string wide = Utf16FromUtf8(text);
    return std::wstring(wide.begin(), wide.end());
}

inline std::string Narrow(const wchar_t* text, size_t length) {
    return Utf8FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
}

inline std::string Narrow(const std::wstring& text) {
    return Narrow(text.data(), text.size());
}

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide characters are UTF-16 units");

}  // namespace tgahost::cli::sys
