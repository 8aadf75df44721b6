// The kinds of file that the program converts, in one table: the command's dispatch, its help
// and its messages all come from here.
#include <cctype>

#include "tgahost/cli/pictures/Images.h"
#include "tgahost/cli/system/System.h"

namespace tgahost::cli {
namespace {

// Compares byte by byte. The casts are needed because std::tolower is undefined for negative
// values, which a plain char above 127 can have.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// Splits at blanks; several in a row yield no empty words. The loop also handles the closing null,
// so that the last word is stored before the return: ".tga .vda" gives two words, an empty text
// none.
std::vector<std::string> Words(const char* text) {
    std::vector<std::string> words;
    std::string word;
    for (const char* c = text;; ++c) {
        if (*c == ' ' || *c == '\0') {
            if (!word.empty()) words.push_back(word);
            word.clear();
            if (*c == '\0') return words;
        } else {
            word.push_back(*c);
        }
    }
}

}  // namespace

// Built at the first call and kept until the program ends, which is why KindOfPath and KindNamed
// may return pointers into it. TGA has neither source nor sink, and PNM has no sink, so callers
// must look at `plugin` and at null before calling either.
const std::vector<KindFacts>& Kinds() {
    static const std::vector<KindFacts> kinds = {
        {FileKind::kTga, "tga", "TGA", ".tga .vda .icb .vst", true, nullptr, nullptr, false,
         "read and written through the plug-in"},
        {FileKind::kPng, "png", "PNG", ".png", false, MakePngSource, MakePngSink, true,
         "grey, palette, alpha and the ICC profile kept"},
        {FileKind::kPam, "pam", "PAM", ".pam", false, MakeNetpbmSource, MakeNetpbmSink, false,
         "grey and alpha kept; palette becomes RGB"},
        {FileKind::kPpm, "ppm", "PPM", ".ppm", false, MakeNetpbmSource, MakeNetpbmSink, false,
         "RGB; alpha is left out"},
        {FileKind::kPgm, "pgm", "PGM", ".pgm", false, MakeNetpbmSource, MakeNetpbmSink, false,
         "grey images only"},
        {FileKind::kPnm, "pnm", "PNM", ".pnm", false, MakeNetpbmSource, nullptr, false,
         "read as the PGM, PPM or PAM it holds"},
    };
    return kinds;
}

const KindFacts* KindOfPath(const std::string& path) {
    size_t slash = path.find_last_of(sys::kPathSeparators);
    size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a directory: "shots.v2/image" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return nullptr;
    // The dot stays in, as in the table; "a.b.PNG" yields ".PNG", which matches ".png".
    const std::string extension = path.substr(dot);
    for (const KindFacts& kind : Kinds()) {
        for (const std::string& known : Words(kind.extensions)) {
            if (SameIgnoringCase(extension, known)) return &kind;
        }
    }
    return nullptr;
}

const KindFacts* KindNamed(const std::string& name) {
    for (const KindFacts& kind : Kinds()) {
        if (SameIgnoringCase(name, kind.name)) return &kind;
    }
    return nullptr;
}

std::string KindNames(bool writableOnly) {
    std::vector<std::string> names;
    for (const KindFacts& kind : Kinds()) {
        // TGA has a null sink yet can be written, hence the test of `plugin`. PNM is the one kind
        // that writableOnly leaves out.
        if (!writableOnly || kind.plugin || kind.sink != nullptr) names.push_back(kind.name);
    }
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        // The first name is tested before the last, so a single name gets no "or"; three give "a,
        // b or c".
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    }
    return text;
}

std::string FirstExtension(const KindFacts& kind) {
    // Each kind must list at least one extension, since front() of an empty list is undefined.
    return Words(kind.extensions).front();
}

}  // namespace tgahost::cli
