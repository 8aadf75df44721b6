// What the host learns of a TGA file from its bytes rather than from the plug-in's fields: the
// file's header, read by the layout the kit states.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tgahost/cli/system/System.h"
#include "tgahost/kit/TgaFile.h"

namespace tgahost::cli {

// Up to `size` bytes from `offset` of the open file: fewer only where the file ends or a read
// fails. A read may move fewer bytes than asked, so it is asked again for the rest.
std::vector<uint8_t> ReadUpTo(sys::File file, size_t size, uint64_t offset);

// The header of the open file, or nothing when it is shorter than a header.
std::optional<TgaHeader> ReadTgaHeader(sys::File file);

// What the host knows of a TGA source from its header: whether it is compressed, and whether
// its colour map holds alpha, which the host's palette cannot take.
struct TgaSourceFacts {
    bool rle = false;
    bool mapAlpha = false;
};
TgaSourceFacts LookAtTga(sys::File file);

}  // namespace tgahost::cli
