/*
 * Answers what kind of file a path or a name stands for, from two tables: the kinds that are
 * converted, and foreign ones that are known only by title. A path is cut down to its extension,
 * which is compared with the blank-separated list of each entry in turn; the first entry that
 * matches wins. A lookup takes its table as a parameter and returns a pointer into it, so the
 * table must outlive the result. The two tables here are static and stay valid once built.
 */
#include "tgahost/cli/formats/FileKinds.h"

#include <cctype>

#include "tgahost/cli/formats/netpbm/NetpbmFiles.h"
#include "tgahost/cli/formats/png/PngFiles.h"
#include "tgahost/cli/system/System.h"

namespace tgahost::cli {
namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // tolower is undefined for negative values other than EOF, and plain char may be signed,
        // so each byte is made unsigned first.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> Words(const char* text) {
    std::vector<std::string> words;
    std::string word;
    for (const char* c = text;; ++c) {
        // The closing null ends a word just as a blank does, so the last word is kept. Runs of
        // blanks add nothing, because empty words are dropped.
        if (*c == ' ' || *c == '\0') {
            if (!word.empty()) words.push_back(word);
            word.clear();
            if (*c == '\0') return words;
        } else {
            word.push_back(*c);
        }
    }
}

// The extension of the last part of `path`, with its dot; empty when it has none.
std::string ExtensionOf(const std::string& path) {
    size_t slash = path.find_last_of(sys::kPathSeparators);
    size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a directory: in "a.b/c" the dot is at 1 and the
    // slash at 3, so there is no extension. "x.tar.png" gives ".png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return path.substr(dot);
}

bool AmongExtensions(const std::string& extension, const char* extensions) {
    if (extension.empty()) return false;
    for (const std::string& known : Words(extensions)) {
        if (SameIgnoringCase(extension, known)) return true;
    }
    return false;
}

}  // namespace

const std::vector<KindFacts>& Kinds() {
    // A kind without a sink, such as PNM, can be read but not written. TGA has neither maker and
    // counts as both through its plugin flag.
    static const std::vector<KindFacts> kinds = {
        {.kind = FileKind::kTga,
         .name = "tga",
         .title = "TGA",
         .extensions = ".tga .vda .icb .vst",
         .plugin = true,
         .help = "read and written through the plug-in"},
        {.kind = FileKind::kPng,
         .name = "png",
         .title = "PNG",
         .extensions = ".png",
         .source = MakePngSource,
         .sink = MakePngSink,
         .png = true,
         .help = "grey, palette, alpha and the ICC profile kept"},
        {.kind = FileKind::kPam,
         .name = "pam",
         .title = "PAM",
         .extensions = ".pam",
         .source = MakeNetpbmSource,
         .sink = MakeNetpbmSink,
         .help = "grey and alpha kept; palette becomes RGB"},
        {.kind = FileKind::kPpm,
         .name = "ppm",
         .title = "PPM",
         .extensions = ".ppm",
         .source = MakeNetpbmSource,
         .sink = MakeNetpbmSink,
         .help = "RGB; alpha is left out"},
        {.kind = FileKind::kPgm,
         .name = "pgm",
         .title = "PGM",
         .extensions = ".pgm",
         .source = MakeNetpbmSource,
         .sink = MakeNetpbmSink,
         .help = "grey images only"},
        {.kind = FileKind::kPnm,
         .name = "pnm",
         .title = "PNM",
         .extensions = ".pnm",
         .source = MakeNetpbmSource,
         .help = "read as the PGM, PPM or PAM it holds"},
    };
    return kinds;
}

const KindFacts* KindOfPath(const std::string& path, const std::vector<KindFacts>& kinds) {
    const std::string extension = ExtensionOf(path);
    for (const KindFacts& kind : kinds) {
        if (AmongExtensions(extension, kind.extensions)) return &kind;
    }
    return nullptr;
}

const std::vector<ForeignKind>& ForeignKinds() {
    static const std::vector<ForeignKind> kinds = {
        {"JPEG", ".jpg .jpeg .jpe .jfif"},
        {"GIF", ".gif"},
        {"BMP", ".bmp .dib"},
        {"TIFF", ".tif .tiff"},
        {"WebP", ".webp"},
    };
    return kinds;
}

const char* TitleOfPath(const std::string& path, const std::vector<KindFacts>& kinds) {
    // The kinds of the table are asked before the foreign ones, so an extension found in both
    // takes its title from the table.
    if (const KindFacts* kind = KindOfPath(path, kinds)) return kind->title;
    const std::string extension = ExtensionOf(path);
    for (const ForeignKind& kind : ForeignKinds()) {
        if (AmongExtensions(extension, kind.extensions)) return kind.title;
    }
    return nullptr;
}

const KindFacts* KindNamed(const std::string& name, const std::vector<KindFacts>& kinds) {
    for (const KindFacts& kind : kinds) {
        if (SameIgnoringCase(name, kind.name)) return &kind;
    }
    return nullptr;
}

std::string KindNames(KindUse use, const std::vector<KindFacts>& kinds) {
    std::vector<std::string> names;
    for (const KindFacts& kind : kinds) {
        const bool serves = use == KindUse::kAny || (use == KindUse::kRead && kind.readable()) ||
                            (use == KindUse::kWrite && kind.writable());
        if (serves) names.push_back(kind.name);
    }
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        // The first name gets no separator, even when it is also the last. Three names become "a,
        // b or c", two become "a or b", and none gives an empty text.
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    }
    return text;
}

std::string FirstExtension(const KindFacts& kind) {
    // The list must hold at least one extension, since front() needs a word to return.
    return Words(kind.extensions).front();
}

}  // namespace tgahost::cli
