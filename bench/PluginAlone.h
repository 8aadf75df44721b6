// The plug-in driven without the host kit's work on the pixels: the selectors run through the
// same host, but the rows are taken, and served, in the layout the plug-in itself describes,
// so that the figures show what the plug-in costs apart from the host's reordering of
// channels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/Readers.h"
#include "bench/Writers.h"
#include "tgahost/kit/Host.h"

namespace tgabench {

// Selectors 1, 2, 3 ... 4; each chunk checksummed as the plug-in lays it out, a row being
// columns x pixelStride bytes.
ReadOutcome ReadPluginAlone(const tgahost::Plugin& plugin, const std::string& path);

// Selectors 9, 10, 13, 14, 15, 16 with save options for `fileBits` and RLE on or off; each
// requested row is copied from `fileRows`, rows of the picture already in the layout the
// plug-in asks for (blue, green, red and alpha, packed). Reports a problem when the plug-in
// asks for another layout.
WriteOutcome WritePluginAlone(const tgahost::Plugin& plugin, const std::string& path,
                              const std::vector<uint8_t>& fileRows, const HostPicture& picture,
                              int fileBits, bool rle);

}  // namespace tgabench
