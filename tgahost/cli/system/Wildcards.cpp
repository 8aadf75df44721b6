#include "tgahost/cli/system/Wildcards.h"

#include <algorithm>

#include "tgahost/cli/system/WideText.h"

namespace tgahost::cli::sys {
namespace {

// Upper case for the letters of Latin, Greek and Cyrillic scripts and of the full-width forms,
// the ones that file names mostly hold; other characters compare as they are.
char32_t Fold(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 0x20;
    if (c < 0x80) return c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        const bool pairsFromOdd = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F || c == 0x178) return c;
        if (pairsFromOdd) return (c & 1) == 0 ? c - 1 : c;
        return (c & 1) == 1 ? c - 1 : c;
    }
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 0x20;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    if (c >= 0xFF41 && c <= 0xFF5A) return c - 0x20;
    return c;
}

// Code points with their case folded: `?` stands for one of them, a surrogate pair included.
std::u32string Folded(const std::string& text) {
    const std::u16string wide = Utf16FromUtf8(text);
    std::u32string points;
    for (size_t at = 0; at < wide.size(); ++at) {
        char32_t point = wide[at];
        if (point >= 0xD800 && point <= 0xDBFF && at + 1 < wide.size() && wide[at + 1] >= 0xDC00 &&
            wide[at + 1] <= 0xDFFF) {
            point = 0x10000 + ((point - 0xD800) << 10) + (wide[at + 1] - 0xDC00);
            ++at;
        }
        points.push_back(Fold(point));
    }
    return points;
}

// The classic walk: on a mismatch, the last `*` takes one more character and the walk goes on
// from there.
bool Matches(const std::u32string& pattern, const std::u32string& name) {
    size_t p = 0, n = 0, star = std::u32string::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::u32string::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool HasWildcard(const std::string& text) {
    return text.find_first_of("*?") != std::string::npos;
}

// Where the directory part of an argument ends: after its last separator, or after a drive.
size_t NameStart(const std::string& argument) {
    const size_t separator = argument.find_last_of("/\\");
    if (separator != std::string::npos) return separator + 1;
    if (argument.size() >= 2 && argument[1] == ':') return 2;
    return 0;
}

}  // namespace

bool MatchesWildcard(const std::string& pattern, const std::string& name) {
    const std::u32string folded = Folded(pattern);
    const std::u32string target = Folded(name);
    if (Matches(folded, target)) return true;
    // A name without a dot matches as if it ended in one.
    const bool endsInDotStar =
        folded.size() >= 2 && folded.compare(folded.size() - 2, 2, U".*") == 0;
    return endsInDotStar && target.find(U'.') == std::u32string::npos &&
           Matches(folded.substr(0, folded.size() - 2), target);
}

std::vector<std::string> Matching(const std::string& pattern,
                                  const std::vector<std::string>& listing) {
    std::vector<std::pair<std::u32string, std::string>> found;
    for (const std::string& name : listing) {
        if (name != "." && name != ".." && MatchesWildcard(pattern, name)) {
            found.emplace_back(Folded(name), name);
        }
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (auto& [key, name] : found)
        names.push_back(std::move(name));
    return names;
}

std::vector<std::string> ExpandWildcards(const std::vector<std::string>& arguments,
                                         const ListDirectory& list) {
    std::vector<std::string> expanded;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        const bool option = !optionsEnded && argument.size() > 1 && argument[0] == '-';
        if (!optionsEnded && argument == "--") optionsEnded = true;
        const size_t nameStart = NameStart(argument);
        const std::string directory = argument.substr(0, nameStart);
        if (option || !HasWildcard(argument.substr(nameStart)) || HasWildcard(directory)) {
            expanded.push_back(argument);
            continue;
        }
        const std::vector<std::string> names =
            Matching(argument.substr(nameStart), list(directory));
        if (names.empty()) expanded.push_back(argument);
        for (const std::string& name : names)
            expanded.push_back(directory + name);
    }
    return expanded;
}

}  // namespace tgahost::cli::sys
