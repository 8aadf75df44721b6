#include <cctype>

#include "tgahost/cli/pictures/Images.h"
#include "tgahost/cli/system/System.h"

namespace tgahost::cli {
namespace {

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

}  // namespace

FileKind KindOfPath(const std::string& path) {
    struct Extension {
        const char* text;
        FileKind kind;
    };
    static constexpr Extension kExtensions[] = {
        {".tga", FileKind::kTga}, {".vda", FileKind::kTga}, {".icb", FileKind::kTga},
        {".vst", FileKind::kTga}, {".png", FileKind::kPng}, {".pam", FileKind::kPam},
        {".ppm", FileKind::kPpm}, {".pgm", FileKind::kPgm}, {".pnm", FileKind::kPnm},
    };
    size_t slash = path.find_last_of(sys::kPathSeparators);
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return FileKind::kUnknown;
    }
    for (const Extension& extension : kExtensions) {
        if (SameIgnoringCase(path.substr(dot), extension.text)) return extension.kind;
    }
    return FileKind::kUnknown;
}

}  // namespace tgahost::cli
