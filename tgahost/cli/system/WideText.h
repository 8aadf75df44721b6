// Names and text are UTF-8 inside the program; Windows takes and gives them as UTF-16. The
// conversion both ways keeps every name that Windows can hold: a lone surrogate, which a Windows
// file name may contain, becomes three bytes and comes back from them (as WTF-8 has it), so a name
// listed by the system opens again. Bytes that are not UTF-8 become U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tgahost::cli::sys {

std::u16string Utf16FromUtf8(std::string_view text);
std::string Utf8FromUtf16(std::u16string_view text);

// The same into `out`, `capacity` units with the closing zero, allocating nothing, as a handler
// of Ctrl-C needs; false when it does not fit.
bool Utf16FromUtf8(const char* text, char16_t* out, size_t capacity);

// How many of the `size` bytes end on a whole character: the rest is the start of one that the
// next bytes may complete (at most 3 bytes).
size_t WholeUtf8Prefix(const char* bytes, size_t size);

}  // namespace tgahost::cli::sys
