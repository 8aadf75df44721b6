// TGA files for tests, built a field at a time:
//   TgaBuilder().Type(10).Size(3, 2).Depth(24).Pixels({...}).Build()
// Pixels are given as the file stores them (already packed for run-length types). Areas after
// the pixel data (developer tags, extension area, footer) are laid out in the usual order and
// the footer's offsets point at them; Patch overwrites any byte of the result last, for
// damaged fields.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tgahost/kit/TgaFile.h"

namespace tgatest {

using Bytes = std::vector<uint8_t>;
namespace tga_header = tgahost::tga_header;

class TgaBuilder {
  public:
    TgaBuilder& Type(uint8_t type) { return Byte(tga_header::kImageType, type); }
    TgaBuilder& MapType(uint8_t type) { return Byte(tga_header::kColorMapType, type); }
    TgaBuilder& Size(int16_t width, int16_t height) {
        Word(tga_header::kWidth, uint16_t(width));
        return Word(tga_header::kHeight, uint16_t(height));
    }
    TgaBuilder& Depth(uint8_t bits) { return Byte(tga_header::kPixelDepth, bits); }
    TgaBuilder& Descriptor(uint8_t bits) { return Byte(tga_header::kDescriptor, bits); }
    TgaBuilder& Origin(uint16_t x, uint16_t y) {
        Word(tga_header::kXOrigin, x);
        return Word(tga_header::kYOrigin, y);
    }
    TgaBuilder& Id(Bytes id) {
        id_ = std::move(id);
        return Byte(tga_header::kIdLength, uint8_t(id_.size()));
    }
    // A colour map of `length` entries of `entryBits` each, starting at index `first`; sets the
    // colour map type to 1.
    TgaBuilder& Map(int16_t first, int16_t length, uint8_t entryBits, Bytes entries) {
        Byte(tga_header::kColorMapType, 1);
        MapFields(first, length, entryBits);
        map_ = std::move(entries);
        return *this;
    }
    // Colour-map header fields alone, with no bytes behind them.
    TgaBuilder& MapFields(int16_t first, int16_t length, uint8_t entryBits) {
        Word(tga_header::kFirstEntry, uint16_t(first));
        Word(tga_header::kMapLength, uint16_t(length));
        return Byte(tga_header::kEntryBits, entryBits);
    }
    TgaBuilder& Pixels(Bytes pixels) {
        pixels_ = std::move(pixels);
        return *this;
    }
    // A developer directory entry with its data, which follow the directory.
    TgaBuilder& Tag(uint16_t tag, Bytes data) {
        tags_.emplace_back(tag, std::move(data));
        return Footer();
    }
    TgaBuilder& Extension(Bytes area) {
        extension_ = std::move(area);
        return Footer();
    }
    TgaBuilder& Footer() {
        footer_ = true;
        return *this;
    }
    // Bytes after everything else (after the footer, when there is one).
    TgaBuilder& Trailing(Bytes bytes) {
        trailing_ = std::move(bytes);
        return *this;
    }
    // Overwrites bytes of the built file; a negative offset counts from its end.
    TgaBuilder& Patch(int64_t offset, Bytes bytes) {
        patches_.emplace_back(offset, std::move(bytes));
        return *this;
    }
    TgaBuilder& PatchU32(int64_t offset, uint32_t value) {
        return Patch(offset, {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                              uint8_t(value >> 24)});
    }

    Bytes Build() const {
        Bytes file(header_, header_ + tga_header::kSize);
        Append(&file, id_);
        Append(&file, map_);
        Append(&file, pixels_);
        if (footer_) {
            // The directory first, then the tags' data: the developer area runs from the
            // directory to the extension area or the footer.
            uint32_t directory = 0;
            if (!tags_.empty()) {
                directory = uint32_t(file.size());
                uint32_t data = directory + 2 + 10 * uint32_t(tags_.size());
                AppendU16(&file, uint16_t(tags_.size()));
                for (const auto& [tag, bytes] : tags_) {
                    AppendU16(&file, tag);
                    AppendU32(&file, data);
                    AppendU32(&file, uint32_t(bytes.size()));
                    data += uint32_t(bytes.size());
                }
                for (const auto& [tag, bytes] : tags_)
                    Append(&file, bytes);
            }
            uint32_t extension = 0;
            if (!extension_.empty()) {
                extension = uint32_t(file.size());
                Append(&file, extension_);
            }
            AppendU32(&file, extension);
            AppendU32(&file, directory);
            const char* signature = tgahost::kTgaFooterSignature;
            file.insert(file.end(), signature, signature + std::strlen(signature));
            file.push_back('.');
            file.push_back(0);
        }
        Append(&file, trailing_);
        for (const auto& [offset, bytes] : patches_) {
            size_t at = size_t(offset < 0 ? int64_t(file.size()) + offset : offset);
            if (at + bytes.size() > file.size()) file.resize(at + bytes.size());
            std::memcpy(file.data() + at, bytes.data(), bytes.size());
        }
        return file;
    }

  private:
    TgaBuilder& Byte(size_t at, uint8_t value) {
        header_[at] = value;
        return *this;
    }
    TgaBuilder& Word(size_t at, uint16_t value) {
        header_[at] = uint8_t(value);
        header_[at + 1] = uint8_t(value >> 8);
        return *this;
    }
    static void Append(Bytes* to, const Bytes& from) {
        to->insert(to->end(), from.begin(), from.end());
    }
    static void AppendU16(Bytes* to, uint16_t v) {
        to->push_back(uint8_t(v));
        to->push_back(uint8_t(v >> 8));
    }
    static void AppendU32(Bytes* to, uint32_t v) {
        AppendU16(to, uint16_t(v));
        AppendU16(to, uint16_t(v >> 16));
    }

    uint8_t header_[tga_header::kSize] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0x20};
    Bytes id_, map_, pixels_, extension_, trailing_;
    std::vector<std::pair<uint16_t, Bytes>> tags_;
    std::vector<std::pair<int64_t, Bytes>> patches_;
    bool footer_ = false;
};

// Run-length packets for `pixels` (bytesPerPixel each), counted over the whole image as the
// format allows: runs of two or more equal pixels become run packets, the rest raw packets.
inline Bytes EncodeRle(const Bytes& pixels, int bytesPerPixel) {
    Bytes out;
    const size_t count = pixels.size() / size_t(bytesPerPixel);
    auto same = [&](size_t a, size_t b) {
        return std::memcmp(&pixels[a * bytesPerPixel], &pixels[b * bytesPerPixel],
                           size_t(bytesPerPixel)) == 0;
    };
    size_t i = 0;
    while (i < count) {
        size_t run = 1;
        while (i + run < count && run < 128 && same(i, i + run))
            ++run;
        if (run >= 2) {
            out.push_back(uint8_t(0x80 | (run - 1)));
            out.insert(out.end(), pixels.begin() + i * bytesPerPixel,
                       pixels.begin() + (i + 1) * bytesPerPixel);
            i += run;
            continue;
        }
        size_t raw = 1;
        while (i + raw < count && raw < 128 &&
               !(i + raw + 1 < count && same(i + raw, i + raw + 1))) {
            ++raw;
        }
        out.push_back(uint8_t(raw - 1));
        out.insert(out.end(), pixels.begin() + i * bytesPerPixel,
                   pixels.begin() + (i + raw) * bytesPerPixel);
        i += raw;
    }
    return out;
}

}  // namespace tgatest
