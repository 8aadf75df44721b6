// The TGA files the benchmark reads, written byte by byte by its own code, and the check of the
// files the plug-in writes against the bytes they must hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/Pictures.h"

namespace tgabench {

// How a file to be read is made.
struct FileRecipe {
    const char* name;
    Picture picture;
    int depth;  // 8 (colour-mapped, 256 entries of 24 bits), 16, 24 or 32
    bool rle;
    bool topDown;
    bool rightToLeft;
};

// Bytes of one of the recipe's pixels in the file, by the kit's table of the reader's rows.
int FilePixelBytes(const FileRecipe& recipe);

struct MadeFile {
    uint64_t bytes = 0;
    // Of the rows as the host receives them: 1 byte a pixel for colour-mapped files (the
    // complemented index), else red, green, blue and, for 32 bits, alpha.
    uint64_t hostChecksum = 0;
    // Of the rows as the plug-in lays them out for the host: as above, but true-colour pixels
    // blue first, in the file's byte order.
    uint64_t layoutChecksum = 0;
};

// Writes the file one row at a time, so any size fits in a few rows of memory; every file
// ends with a footer. Throws std::runtime_error when the file cannot be written.
MadeFile MakeTgaFile(const std::string& path, const FileRecipe& recipe, int width, int height);

// Checks a file that the plug-in wrote from `picture` (host pixels, `hostChannels` a pixel)
// against the bytes it must hold: the 18-byte header, then every row top to bottom, blue,
// green, red (and alpha), raw or as the packets of the encoder's rule that the fuzz targets hold
// the writer against (fuzz/rle/RleRule.h). Returns an empty string when it matches, else what
// differs.
std::string CheckWrittenFile(const std::string& path, const std::vector<uint8_t>& picture,
                             int width, int height, int hostChannels, int fileChannels, bool rle);

}  // namespace tgabench
