// Saving an image through the plug-in as the host does: the estimate selectors 9 and 10, then
// 13, 14, 15 and 16, serving each row that the plug-in asks for.
#pragma once

#include <cstdint>

#include "tgahost/kit/Host.h"

namespace tgahost {

struct WriteImageInfo {
    int16_t rows = 0;
    int16_t columns = 0;
    uint16_t channels = 3;  // the host image's channels: 3 (RGB) or 4 (RGB and alpha)
};

// Supplies the host image's rows on request.
class RowSource {
  public:
    virtual ~RowSource() = default;
    // Fills `pixels` with image row `row`: columns pixels of `channels` bytes each, in the
    // host's channel order (red, green, blue and, for 4 channels, alpha).
    virtual void Row(int row, uint8_t* pixels) = 0;
};

// The host's side of a save to the open file `file` (the operating system's handle), positioned
// where the file begins. Uses whatever optionsHandle the block holds. Returns the first non-zero
// result code, or 0. Write finish runs on every way out once write start has been called.
int16_t WriteImage(Host& host, Instance& instance, intptr_t file, const WriteImageInfo& image,
                   RowSource& source);

}  // namespace tgahost
