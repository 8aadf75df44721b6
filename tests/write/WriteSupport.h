// What the writer tests share: info records made by hand, test pictures served as a host
// serves rows, and a small reading of the files written, independent of the plug-in.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "fuzz/rle/RleRule.h"
#include "tests/support/LoadedPlugin.h"
#include "tgahost/kit/TgaFile.h"
#include "tgahost/kit/Write.h"

namespace tgatest {

using Bytes = std::vector<uint8_t>;

// A 54-byte info record as the plug-in keeps it, holding the two save options.
inline Bytes InfoRecordBytes(uint8_t bitsPerPixel, uint8_t rle,
                             const char* signature = tgahost::info_record::kSignatureText) {
    namespace info_record = tgahost::info_record;
    Bytes record(info_record::kSize, 0);
    record[info_record::kBitsPerPixel] = bitsPerPixel;
    std::memcpy(&record[info_record::kSignature], signature, 4);
    record[info_record::kRleCompression] = rle;
    return record;
}

// A host image: rows of columns pixels, red, green, blue and perhaps alpha.
struct Picture {
    int16_t rows = 0;
    int16_t columns = 0;
    uint16_t channels = 3;
    Bytes pixels;

    const uint8_t* Pixel(int row, int column) const {
        return &pixels[(size_t(row) * columns + column) * channels];
    }
};

// Stretches of one colour longer than a packet, noise, pairs and short runs, different in
// every row, so that both kinds of packet and both passes of the encoder are used.
inline Picture MixedPicture(int16_t rows, int16_t columns, uint16_t channels) {
    Picture picture{rows, columns, channels, Bytes(size_t(rows) * columns * channels)};
    uint32_t noise = 12345;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            noise = noise * 1103515245 + 12345;
            uint8_t* p = &picture.pixels[(size_t(y) * columns + x) * channels];
            const int band = (x + 7 * y) % 300;
            for (int c = 0; c < channels; ++c) {
                if (band < 140) {
                    p[c] = uint8_t(y * 3 + c * 40);  // flat
                } else if (band < 200) {
                    p[c] = uint8_t(noise >> (8 + 5 * c));
                } else if (band < 250) {
                    p[c] = uint8_t(x / 2 * 5 + c);  // pairs
                } else {
                    p[c] = uint8_t(x / 5 * 9 + c * 3 + y);  // runs of five
                }
            }
        }
    }
    return picture;
}

// No two neighbours alike: every run-length row falls back to raw packets.
inline Picture NoisePicture(int16_t rows, int16_t columns, uint16_t channels) {
    Picture picture{rows, columns, channels, Bytes(size_t(rows) * columns * channels)};
    uint32_t noise = 987654321;
    for (uint8_t& byte : picture.pixels) {
        noise = noise * 1664525 + 1013904223;
        byte = uint8_t(noise >> 24);
    }
    return picture;
}

// Serves the picture's rows and records which were asked for; can refuse one row.
class PictureSource : public tgahost::RowSource {
  public:
    explicit PictureSource(const Picture& picture) : picture_(picture) {}
    void Row(int row, uint8_t* pixels) override {
        std::memcpy(pixels, picture_.Pixel(row, 0), size_t(picture_.columns) * picture_.channels);
    }
    int16_t TryRow(int row, uint8_t* pixels) override {
        requested.push_back(row);
        if (row == refuseRow) return refuseCode;
        Row(row, pixels);
        return 0;
    }
    std::vector<int> requested;
    int refuseRow = -1;
    int16_t refuseCode = 0;

  private:
    const Picture& picture_;
};

// The pixel bytes a file of `fileChannels` channels must hold for the picture, in file order:
// blue, green, red and alpha, opaque when the picture has none.
inline Bytes FilePixels(const Picture& picture, int fileChannels) {
    Bytes out;
    out.reserve(size_t(picture.rows) * picture.columns * fileChannels);
    for (int y = 0; y < picture.rows; ++y) {
        for (int x = 0; x < picture.columns; ++x) {
            const uint8_t* p = picture.Pixel(y, x);
            out.insert(out.end(), {p[2], p[1], p[0]});
            if (fileChannels == 4) out.push_back(picture.channels == 4 ? p[3] : 0xFF);
        }
    }
    return out;
}

// A written file taken apart: its header and its pixels in file order. Run-length data must
// be whole packets that end with each row.
struct WrittenFile {
    Bytes header;
    Bytes pixels;
};
inline std::optional<WrittenFile> TakeApart(const Bytes& file) {
    if (file.size() < tgahost::tga_header::kSize) return std::nullopt;
    WrittenFile out{Bytes(file.begin(), file.begin() + tgahost::tga_header::kSize), {}};
    const tgahost::TgaHeader header = tgahost::DecodeTgaHeader(file.data());
    const size_t bpp = tgahost::PixelFileBytes(header);
    if (bpp == 0) return std::nullopt;
    const size_t rowBytes = header.width * bpp;
    size_t at = tgahost::tga_header::kSize;
    for (int y = 0; y < header.height; ++y) {
        if (!header.rle()) {
            if (file.size() - at < rowBytes) return std::nullopt;
            out.pixels.insert(out.pixels.end(), file.begin() + at, file.begin() + at + rowBytes);
            at += rowBytes;
            continue;
        }
        for (size_t done = 0; done < rowBytes;) {
            if (at >= file.size()) return std::nullopt;
            const uint8_t h = file[at++];
            const size_t n = (h & 0x7F) + 1;
            const size_t stored = h & 0x80 ? bpp : n * bpp;
            if (file.size() - at < stored || done + n * bpp > rowBytes) return std::nullopt;
            for (size_t k = 0; k < n; ++k) {
                const size_t from = at + (h & 0x80 ? 0 : k * bpp);
                out.pixels.insert(out.pixels.end(), file.begin() + from, file.begin() + from + bpp);
            }
            at += stored;
            done += n * bpp;
        }
    }
    if (at != file.size()) return std::nullopt;
    return out;
}

// The encoder's rule step by step, one pixel at a time, for rows of any make-up: the fuzz
// targets' statement of it, whose numbers the cross-wall test holds against the encoder's.
inline Bytes EncodeByDefinition(const Bytes& row, int count, int bpp) {
    return tgafuzz::RlePacketsByRule(row.data(), count, bpp);
}

}  // namespace tgatest
