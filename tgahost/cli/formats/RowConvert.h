// Host rows, as a read delivers them, in the channels of an output.
#pragma once

#include <cstdint>

#include "tgahost/kit/Read.h"

namespace tgahost::cli {

// Whether ConvertRow can take the rows of the image that `info` describes: some pixels, of 1,
// 3 or 4 channels.
bool Convertible(const ReadInfo& info);

// One row of info.columns pixels into `channels` bytes a pixel: 1 keeps the grey level or the
// palette value; 3 gives red, green, blue (grey repeated, palette looked up, alpha left out);
// 4 adds alpha, opaque where the image has none.
void ConvertRow(const ReadInfo& info, const uint8_t* in, uint8_t* out, int channels);

}  // namespace tgahost::cli
