// How many columns of a terminal a UTF-8 text takes: East Asian wide and fullwidth characters
// and emoji take two, combining marks and other zero-width characters none, the rest one. A
// byte that is not part of a valid UTF-8 character takes one, as the replacement a terminal
// shows for it.
#pragma once

#include <cstddef>
#include <string>

namespace tgahost::cli {

// The columns of one character, by its code point: 0, 1 or 2.
int CharacterWidth(char32_t c);

size_t DisplayWidth(const std::string& text);

// The longest end of `text` that fits in `columns`, cut between characters, a character's
// combining marks kept with it.
std::string EndWithin(const std::string& text, size_t columns);

// `text` and spaces after it up to `columns`; `text` as it is when it is as wide or wider.
std::string PadTo(const std::string& text, size_t columns);

}  // namespace tgahost::cli
