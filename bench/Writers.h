// The three ways the benchmark writes a picture: through the plug-in and the host kit, through
// stb_image_write, and as a plain write of the bytes an uncompressed file holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tgahost/kit/Host.h"

namespace tgabench {

// A picture as the host holds it: rows top to bottom, red, green, blue (and alpha).
struct HostPicture {
    const std::vector<uint8_t>* pixels;
    int width;
    int height;
    int channels;  // 3 or 4
};

struct WriteOutcome {
    uint64_t bytes = 0;   // the size of the file written
    int16_t code = 0;     // the plug-in's result code; 0 for the other writers
    std::string problem;  // empty when the write went through
};

// Saves through the plug-in with save options for `fileBits` (24 or 32) and RLE on or off, as
// the host does after the options step, serving each row it asks for from the picture.
WriteOutcome WriteThroughPlugin(const tgahost::Plugin& plugin, const std::string& path,
                                const HostPicture& picture, int fileBits, bool rle);

// The save options record in a fresh handle of the host, as the options step leaves it.
void** NewSaveOptions(tgahost::Host& host, int fileBits, bool rle);

// stbi_write_tga with its RLE switch.
WriteOutcome WriteWithStb(const std::string& path, const HostPicture& picture, bool rle);

// The bytes in blocks of `blockBytes`, one write() each: large blocks (kPlainBlockBytes of
// Readers.h) for the plainest fast write, or a file row for the calls a row-by-row writer makes.
WriteOutcome WritePlain(const std::string& path, const std::vector<uint8_t>& bytes,
                        size_t blockBytes);

// The bytes of an uncompressed file's rows for the picture: blue, green, red (and alpha).
std::vector<uint8_t> FileOrderBytes(const HostPicture& picture);

}  // namespace tgabench
