/*
 * Tells a picture's kind from its path's extension alone, without opening the file.
 */
#include <strings.h>

#include "tgahost/cli/Images.h"

namespace tgahost::cli {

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
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a directory: "a.d/pic" has its dot at 1 and slash at
    // 3, so no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return FileKind::kUnknown;
    }
    for (const Extension& extension : kExtensions) {
        // Case is ignored, and only the last extension counts: "x.tga.bak" is unknown.
        if (strcasecmp(path.c_str() + dot, extension.text) == 0) return extension.kind;
    }
    return FileKind::kUnknown;
}

}  // namespace tgahost::cli
