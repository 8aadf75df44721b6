// Names from outside the program (file names, the words of a command line) as it shows them. A
// name may hold anything a file system takes: an escape sequence that would recolour or retitle
// the terminal, a line end that would break a line-per-file log, bytes that are not UTF-8, on
// Windows a lone surrogate. None of these reaches a terminal or a log raw.
//
// What is escaped: the control characters (C0, DEL, C1), the line and paragraph separators, the
// bidirectional formatting characters (which reorder the rest of the line as it shows), bytes
// that are not part of a UTF-8 character, and lone surrogates. Everything else, wide characters
// and combining marks included, is printable and shown as it is.
#pragma once

#include <string>
#include <string_view>

namespace tgahost::cli {

// A name unchanged when all of it is printable; else quoted as a POSIX shell quotes it, so that
// it can be pasted back: printable runs in single quotes ('\'' for a quote among them), the rest
// in $'...' with \t, \n, \r and the like by name, other bytes as three octal digits, a lone
// surrogate (from a Windows name) as \uXXXX: x$'\033'... shows as 'x'$'\033''[31mRED'.
std::string ShownName(std::string_view name);

// For a message that quotes what it names ("unknown command 'x'"): 'NAME' when all of it is
// printable, else ShownName's form, which quotes it already.
std::string QuotedName(std::string_view name);

// Whether `text` holds anything that ShownName escapes.
bool NeedsShowing(std::string_view text);

// A JSON string, in quotes, that gives `text` back exactly as far as JSON can: what ShownName
// escapes and JSON's own specials are \-escaped (\n, \u001b, \u009b, \u202e); a lone surrogate
// of a Windows name is itself (\ud800); a byte that is not part of a UTF-8 character, byte B, is
// the lone surrogate U+DC00 + B (\udcff for 0xFF), as Python's "surrogateescape" has it, so that
// no two names give one string.
std::string JsonText(std::string_view text);

}  // namespace tgahost::cli
