// Other programs' TGA writers and readers, run as the user would run them. Files go through
// temporary files; decoded pixels come back on the program's standard output.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "tests/support/TempFile.h"
#include "tests/support/TgaBuilder.h"

namespace tgatest {

inline constexpr const char* kImageMagick = "/usr/bin/convert";  // a convert earlier on PATH may
                                                                 // be another program
inline constexpr const char* kPython = "/usr/bin/python3";       // with Debian's Pillow
inline constexpr const char* kPpmToTga = "/usr/bin/ppmtotga";
inline constexpr const char* kPamToTga = "/usr/bin/pamtotga";
inline constexpr const char* kTgaToPpm = "/usr/bin/tgatoppm";

inline bool Executable(const char* path) {
    return access(path, X_OK) == 0;
}

inline bool PillowPresent() {
    return Executable(kPython) &&
           std::system((std::string(kPython) + " -c 'import PIL' >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command; its standard output, or false when it fails.
inline bool RunCapture(const std::string& command, Bytes* output) {
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return false;
    output->clear();
    uint8_t chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        output->insert(output->end(), chunk, chunk + got);
    }
    return pclose(pipe) == 0;
}

inline bool Run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A picture in memory: width x height pixels of `channels` bytes (1 grey, 3 RGB, 4 RGBA).
struct Raster {
    int width = 0, height = 0, channels = 0;
    Bytes pixels;
};

// Binary netpbm files: P5 grey, P6 RGB, P7 with an RGB_ALPHA or GRAYSCALE tuple type.
inline Bytes ToNetpbm(const Raster& raster) {
    std::ostringstream head;
    if (raster.channels == 4) {
        head << "P7\nWIDTH " << raster.width << "\nHEIGHT " << raster.height
             << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    } else {
        head << (raster.channels == 1 ? "P5\n" : "P6\n") << raster.width << " " << raster.height
             << "\n255\n";
    }
    std::string text = head.str();
    Bytes bytes(text.begin(), text.end());
    bytes.insert(bytes.end(), raster.pixels.begin(), raster.pixels.end());
    return bytes;
}

// The pixels of a P5 or P6 file with a maximum value of 255; empty when it is something else.
inline Raster FromNetpbm(const Bytes& file) {
    Raster raster;
    size_t at = 0;
    auto token = [&]() {
        while (at < file.size() && isspace(file[at]))
            ++at;
        std::string word;
        while (at < file.size() && !isspace(file[at]))
            word += char(file[at++]);
        return word;
    };
    std::string magic = token();
    if (magic != "P5" && magic != "P6") return {};
    raster.width = std::stoi(token());
    raster.height = std::stoi(token());
    if (token() != "255") return {};
    ++at;
    raster.channels = magic == "P5" ? 1 : 3;
    size_t size = size_t(raster.width) * raster.height * raster.channels;
    if (file.size() - at < size) return {};
    raster.pixels.assign(file.begin() + at, file.begin() + at + size);
    return raster;
}

}  // namespace tgatest
