/*
 * Checks that an image's rows can be converted and rewrites them pixel by pixel in the output's
 * channel count; CountingSink makes the check before it converts a row.
 */
#include "tgahost/cli/formats/RowConvert.h"

#include <cstring>

namespace tgahost::cli {
bool Convertible(const ReadInfo& info) {
    return info.rows > 0 && info.columns > 0 &&
           (info.channels == 1 || info.channels == 3 || info.channels == 4);
}

void ConvertRow(const ReadInfo& info, const uint8_t* in, uint8_t* out, int channels) {
    const int columns = info.columns;
    const int inChannels = info.channels;
    // Equal counts need no change, so palette indices going to one channel are copied as they are,
    // not looked up.
    if (inChannels == channels) {
        std::memcpy(out, in, size_t(columns) * size_t(channels));
        return;
    }
    for (int x = 0; x < columns; ++x, in += inChannels, out += channels) {
        uint8_t r, g, b, a = 255;
        if (inChannels == 1 && info.colorMode == kColorModeIndexed) {
            r = info.red[in[0]];
            g = info.green[in[0]];
            b = info.blue[in[0]];
        } else if (inChannels == 1) {
            r = g = b = in[0];
        } else {
            r = in[0];
            g = in[1];
            b = in[2];
            if (inChannels == 4) a = in[3];
        }
        out[0] = r;
        // One-channel output must stop here, or out[1] would land in the next pixel and, at the
        // last one, past the row.
        if (channels == 1) continue;
        out[1] = g;
        out[2] = b;
        if (channels == 4) out[3] = a;
    }
}

}  // namespace tgahost::cli
