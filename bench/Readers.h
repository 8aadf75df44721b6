// The three ways the benchmark reads a TGA file, each ending in the same row checksum: through
// the plug-in and the host kit, through stb_image, and as plain file bytes.
#pragma once

#include <cstdint>
#include <string>

#include "tgahost/kit/Host.h"

namespace tgabench {

struct ReadOutcome {
    uint64_t checksum = 0;
    int16_t code = 0;     // the plug-in's result code; 0 for the other readers
    std::string problem;  // empty when the read went through
};

// Reads the file as the host does, with a sink that only checksums the rows it receives.
ReadOutcome ReadThroughPlugin(const tgahost::Plugin& plugin, const std::string& path);

// Decodes the whole file with stb_image into the pixels it returns, then checksums their rows.
ReadOutcome ReadWithStb(const std::string& path);

// The file's bytes in blocks of `blockBytes`, each checksummed as one row: in large blocks, the
// plainest fast read; in blocks of a file row, the calls a row-by-row reader has to make.
inline constexpr size_t kPlainBlockBytes = size_t(128) << 10;
ReadOutcome ReadPlain(const std::string& path, size_t blockBytes = kPlainBlockBytes);

}  // namespace tgabench
