// Why a TGA input cannot be read, in words: what the host can tell alone before it asks the
// plug-in, and after a refusal the rule of the format that the file breaks. `info` and
// `convert` both say it this way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tgahost/cli/system/System.h"
#include "tgahost/kit/TgaFile.h"

namespace tgahost::cli {

struct Refusal {
    std::string words;            // "width 30001 is more than 30000"
    std::optional<int16_t> code;  // the plug-in's result, when it was asked
    // The words, then the code: "width 30001 is more than 30000 (-30501)".
    std::string Text() const;
};

// Before the plug-in is asked: "is a directory", "is a pipe or a device, ...", "is empty", "is a
// PNG file, not TGA" (and the other picture files recognised by their first bytes); nothing when
// none of these holds or the file cannot be opened, which the caller reports in its own words.
std::optional<Refusal> RefuseBeforeReading(const std::string& path);

// A rule of the reader that a file breaks, in words, and the code the reader gives for it.
struct BrokenRule {
    std::string words;
    int16_t code;
};

// The first rule of the header that the reader checks and `header` breaks, in the reader's
// order: colour-map type, image type, size, depth, colour map.
std::optional<BrokenRule> BrokenHeaderRule(const TgaHeader& header);

// The first rule of the reader that the open file breaks: its size, its header, then whether the
// colour map and the pixel data lie inside it, by the path that its rows take.
std::optional<BrokenRule> FirstBrokenRule(sys::File file);

// After the plug-in refused the open file with `code`: the first rule of the reader that the
// file breaks, when that rule gives the same code; else the code's meaning.
Refusal ExplainRefusal(sys::File file, int16_t code);

// Any input of convert: a directory is refused in the words that info uses, before a reader of
// any kind tries it. Throws std::runtime_error "PATH: is a directory".
void CheckNotDirectory(const std::string& path);

// The two as convert uses them; both throw std::runtime_error "PATH: WORDS (CODE)".
void CheckTgaInput(const std::string& path);
// Nothing for a result of 0; Cancelled after Ctrl-C.
void CheckTgaRead(int16_t result, const std::string& path, sys::File file);

}  // namespace tgahost::cli
