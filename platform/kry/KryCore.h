// The core library's basic types: the libraries' UTF-16 string, growable and shared arrays, and
// the conversions between the 8-bit texts of scripts and resources and the UTF-16 of the UI.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kry/KryApi.h"

namespace krycore {

using ByteArray = std::vector<std::uint8_t>;

namespace utility {

template <typename T>
using SharedArray = std::shared_ptr<T[]>;

}  // namespace utility

namespace string {

using UTF16String = std::u16string;

// Each of the first `count` characters becomes one UTF-16 unit; a byte above 0x7F is not ASCII
// and becomes U+FFFD. Stops early at a zero byte.
KRY_API UTF16String AsciiToUTF16(const char* text, std::size_t count);
// Malformed sequences become U+FFFD; nothing is dropped silently.
KRY_API UTF16String UTF8ToUTF16(std::string_view text);
// Unpaired surrogates become U+FFFD.
KRY_API std::string UTF16ToUTF8(std::u16string_view text);

// A localisation string "$$$/path=default text" shows as its default text, everything after
// the first '='; a "$$$/path" with no default shows as its path; any other text as it is.
KRY_API std::string_view ResolveDefaultText(std::string_view text);

}  // namespace string
}  // namespace krycore
