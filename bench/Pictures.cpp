#include "bench/Pictures.h"

namespace tgabench {

namespace {

// A cheap, well-mixed hash of a pixel's place: the noise must not repeat along a row, or the
// photo would compress.
inline uint32_t Mix(uint32_t x, uint32_t y) {
    uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

inline uint8_t Clamp(int v) {
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

void PhotoRow(int width, int height, int y, int channels, bool repeats, uint8_t* out) {
    const int green = int(int64_t(y) * 200 / height) + 20;
    for (int x = 0; x < width; ++x) {
        if (repeats && x > 0 && Mix(uint32_t(y), uint32_t(x) ^ 0x5BD1E995u) % 8 == 0) {
            for (int c = 0; c < channels; ++c)
                out[c] = out[c - channels];
            out += channels;
            continue;
        }
        const uint32_t noise = Mix(uint32_t(x), uint32_t(y));
        const int red = int(int64_t(x) * 220 / width) + 16;
        const int blue = int((int64_t(x) + y) * 180 / (int64_t(width) + height)) + 40;
        out[0] = Clamp(red + int(noise & 15) - 8);
        out[1] = Clamp(green + int(noise >> 4 & 15) - 8);
        out[2] = Clamp(blue + int(noise >> 8 & 15) - 8);
        if (channels == 4)
            out[3] = Clamp(255 - int(int64_t(x) * 96 / width) - int(noise >> 12 & 7));
        out += channels;
    }
}

// Cells of a few hundred pixels, each of one colour, with the cell edges of each band of rows
// shifted so that the rectangles do not line up into a plain grid.
void FlatRow(int width, int y, int channels, uint8_t* out) {
    constexpr int kCellWidth = 700;
    constexpr int kCellHeight = 500;
    const int band = y / kCellHeight;
    const int shift = int(Mix(uint32_t(band), 77) % kCellWidth);
    for (int x = 0; x < width; ++x) {
        const uint32_t colour = Mix(uint32_t((x + shift) / kCellWidth), uint32_t(band));
        out[0] = uint8_t(colour);
        out[1] = uint8_t(colour >> 8);
        out[2] = uint8_t(colour >> 16);
        if (channels == 4) out[3] = uint8_t(colour >> 24 | 0x80);
        out += channels;
    }
}

}  // namespace

const char* PictureName(Picture picture) {
    return picture == Picture::kPhoto          ? "photo"
           : picture == Picture::kPhotoRepeats ? "photo/8"
                                               : "flat";
}

void PictureRow(Picture picture, int width, int height, int y, int channels, uint8_t* out) {
    if (picture != Picture::kFlat) {
        PhotoRow(width, height, y, channels, picture == Picture::kPhotoRepeats, out);
    } else {
        FlatRow(width, y, channels, out);
    }
}

std::vector<uint8_t> MakePicture(Picture picture, int width, int height, int channels) {
    const size_t rowBytes = size_t(width) * size_t(channels);
    std::vector<uint8_t> pixels(rowBytes * size_t(height));
    for (int y = 0; y < height; ++y) {
        PictureRow(picture, width, height, y, channels, pixels.data() + rowBytes * size_t(y));
    }
    return pixels;
}

}  // namespace tgabench
