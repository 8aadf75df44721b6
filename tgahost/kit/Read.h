// Reading a file through the plug-in as the host does: selectors 1, 2, then 3 until the plug-in
// leaves pixels null, then 4 whatever happened before.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tgahost/kit/Host.h"

namespace tgahost {

// What the plug-in described at read start, as the host reads it from the parameter block.
struct ReadInfo {
    uint16_t colorMode = 0;  // 1 grey scale, 2 indexed colour, 3 RGB colour
    int16_t rows = 0;
    int16_t columns = 0;
    uint16_t channels = 0;  // imageChannels: 1, 3 or 4
    int16_t bitsPerChannel = 0;
    int32_t resolutionX = 0;  // 16.16 fixed point
    int32_t resolutionY = 0;
    // The host's palette tables after read start (indexed colour): the host looks a pixel
    // value v up as (red[v], green[v], blue[v]).
    std::array<uint8_t, 256> red{}, green{}, blue{};
    std::vector<uint8_t> profile;  // the ICC profile offered at read start, if any
    // The options handle's bytes after read start: the plug-in's record of the file's layout.
    std::vector<uint8_t> optionsRecord;
};

// Receives the image as the host assembles it.
class RowSink {
  public:
    virtual ~RowSink() = default;
    // After a successful read start.
    virtual void Start(const ReadInfo& info) { (void)info; }
    // One chunk: image rows top to bottom - 1, in the order the plug-in delivers them. Each row
    // holds info.columns pixels of info.channels bytes in the host's channel order (grey; the
    // palette value; or red, green, blue and alpha), already taken apart by the plug-in's
    // pixelStride, rowStride and channelMap. Row r of the chunk is at rows + r * rowBytes.
    virtual void Chunk(int top, int bottom, const uint8_t* rows, size_t rowBytes) = 0;
};

// The host's side of a read of the open file `file` (the operating system's handle,
// as the record's fileHandle holds it). Returns the first non-zero result
// code, or 0. Read finish runs on every way out once read start has been called. The record's
// optionsHandle is left in the block, as the host keeps it with the document.
int16_t ReadImage(Host& host, Instance& instance, intptr_t file, RowSink& sink,
                  ReadInfo* info = nullptr);

}  // namespace tgahost
