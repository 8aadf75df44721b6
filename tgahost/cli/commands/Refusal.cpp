#include "tgahost/cli/commands/Refusal.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "tgahost/cli/commands/ResultText.h"
#include "tgahost/cli/formats/tga/TgaFacts.h"
#include "tgahost/cli/system/Interrupt.h"
#include "tgahost/kit/ResultCodes.h"
#include "tgahost/kit/TgaFile.h"

namespace tgahost::cli {
namespace {

using Bytes = std::vector<uint8_t>;

// The reader keeps the file's size in 32 bits.
constexpr int64_t kLargestFile = 0xFFFFFFFF;

bool StartsWith(const Bytes& bytes, const char* text, size_t at = 0) {
    const size_t length = std::strlen(text);
    return bytes.size() >= at + length && std::memcmp(bytes.data() + at, text, length) == 0;
}

bool StartsWith(const Bytes& bytes, std::initializer_list<uint8_t> start) {
    return bytes.size() >= start.size() && std::equal(start.begin(), start.end(), bytes.begin());
}

// The kind of picture file that the first bytes announce, or null. Each of these signatures has
// a second byte above 1, a colour-map type that the reader refuses, so no file that the plug-in
// could read is turned away by them.
const char* ForeignKind(const Bytes& head) {
    if (StartsWith(head, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return "PNG";
    if (StartsWith(head, {0xFF, 0xD8, 0xFF})) return "JPEG";
    if (StartsWith(head, "GIF87a") || StartsWith(head, "GIF89a")) return "GIF";
    if (StartsWith(head, {'I', 'I', '*', 0}) || StartsWith(head, {'M', 'M', 0, '*'})) return "TIFF";
    if (StartsWith(head, "RIFF") && StartsWith(head, "WEBP", 8)) return "WebP";
    // A BMP's file header is followed by its info header, whose first field is its own size.
    if (StartsWith(head, "BM") && head.size() >= 18) {
        const uint32_t infoSize = TgaU32(head.data() + 14);
        for (uint32_t known : {12u, 40u, 52u, 56u, 64u, 108u, 124u}) {
            if (infoSize == known) return "BMP";
        }
    }
    if (head.size() >= 3 && head[0] == 'P' && head[2] != 0 &&
        std::strchr(" \t\r\n", head[2]) != nullptr) {
        switch (head[1]) {
            case '1':
            case '4':
                return "PBM";
            case '2':
            case '5':
                return "PGM";
            case '3':
            case '6':
                return "PPM";
            case '7':
                return "PAM";
            default:
                break;
        }
    }
    return nullptr;
}

struct Broken {
    std::string words;
    int16_t code;
};

std::string Number(int64_t value) {
    return std::to_string(value);
}

// What read start refuses in the header, in its order: type, size, depth, colour map.
std::optional<Broken> CheckHeader(const TgaHeader& header) {
    if (header.colorMapType > 1) {
        return Broken{"colour-map type " + Number(header.colorMapType) + " is neither 0 nor 1",
                      kErrCannotRead};
    }
    const uint8_t kind = header.kind();
    if (header.imageType == 0) return Broken{"image type 0 holds no image", kErrCannotRead};
    if (kind < kTgaKindColorMapped || kind > kTgaKindGrey) {
        return Broken{
            "image type " + Number(header.imageType) + " is not one of 1, 2, 3, 9, 10, 11",
            kErrCannotRead};
    }
    for (auto [name, value] : {std::pair{"width", header.width}, {"height", header.height}}) {
        if (value == 0) return Broken{std::string("the ") + name + " is 0", kErrCannotRead};
        if (value > kTgaLargestDimension) {
            return Broken{std::string(name) + " " + Number(value) + " is more than " +
                              Number(kTgaLargestDimension),
                          kErrCannotRead};
        }
    }
    const std::string depth = Number(header.pixelDepth) + "-bit ";
    switch (kind) {
        case kTgaKindGrey:
            if (header.pixelDepth == 8) break;
            return Broken{depth + (header.alphaBits() != 0 ? "grey with alpha" : "grey") +
                              " is not supported",
                          kErrBadParameters};
        case kTgaKindTrueColor:
            if (header.pixelDepth == 16 || header.pixelDepth == 24 || header.pixelDepth == 32)
                break;
            return Broken{depth + "true colour is not supported", kErrBadParameters};
        default:
            if (header.pixelDepth != 8) {
                return Broken{depth + "colour-mapped pixels are not supported", kErrBadParameters};
            }
            if (header.colorMapType != 1) {
                return Broken{"a colour-mapped image without a colour map", kErrBadParameters};
            }
            break;
    }
    if (kind != kTgaKindColorMapped) return std::nullopt;
    // The first index and the length are unsigned.
    const int first = header.colorMapFirst;
    const int length = header.colorMapLength;
    const uint8_t bits = header.mapEntryBits;
    if (bits == 0) return Broken{"the colour map's entries have 0 bits", kErrCannotRead};
    if (length == 0) return Broken{"the colour map has no entries", kErrCannotRead};
    const bool sizeTaken = bits == 15 || bits == 16 || bits == 24 || bits == 32;
    if (first < kTgaColorMapIndexes && !sizeTaken) {
        return Broken{"colour-map entries of " + Number(bits) + " bits are not supported",
                      kErrCannotRead};
    }
    return std::nullopt;
}

// The colour map's entries that are read (those of indexes below 256) and uncompressed pixel data
// must lie inside the file. The reader takes pixels up to the end of the file, through any areas
// that a footer names.
std::optional<Broken> CheckExtent(const TgaHeader& header, int64_t size) {
    const int64_t mapOffset = int64_t(tga_header::kSize) + header.idLength;
    const int64_t entryBytes = (header.mapEntryBits + 7) / 8;
    const int64_t mapBytes = header.colorMapType == 1 ? entryBytes * header.colorMapLength : 0;
    if (header.kind() == kTgaKindColorMapped) {
        const int first = header.colorMapFirst;
        const int64_t read =
            std::min<int64_t>(header.colorMapLength, std::max(0, kTgaColorMapIndexes - first));
        const int64_t mapEnd = mapOffset + read * entryBytes;
        if (mapEnd > size) {
            return Broken{"the colour map ends at byte " + Number(size) + " of " + Number(mapEnd),
                          kErrCannotRead};
        }
    }
    if (header.rle()) return std::nullopt;
    const int64_t dataEnd =
        mapOffset + mapBytes + int64_t(header.width) * header.height * (header.pixelDepth / 8);
    if (dataEnd <= size) return std::nullopt;
    return Broken{"the pixel data ends at byte " + Number(size) + " of " + Number(dataEnd),
                  kErrEof};
}

// The first rule of the reader that the open file breaks, in the reader's order.
std::optional<Broken> FirstBrokenRule(sys::File file) {
    const int64_t size = sys::SizeOf(file);
    if (size < 0) return std::nullopt;
    if (size < int64_t(tga_header::kSize)) {
        return Broken{
            "the header ends at byte " + Number(size) + " of " + Number(tga_header::kSize),
            kErrCannotRead};
    }
    if (size > kLargestFile) {
        return Broken{"is 4 GiB or larger, more than the format's 32-bit size can hold",
                      kErrCannotRead};
    }
    // The footer, its developer directory and the profile there are optional: a footer without
    // its '.' is none, and an unreadable directory or profile leaves the image without one.
    std::optional<TgaHeader> header = ReadTgaHeader(file);
    if (!header) return std::nullopt;
    if (auto broken = CheckHeader(*header)) return broken;
    return CheckExtent(*header, size);
}

}  // namespace

std::string Refusal::Text() const {
    return code ? words + " (" + std::to_string(*code) + ")" : words;
}

std::optional<Refusal> RefuseBeforeReading(const std::string& path) {
    switch (sys::KindAt(path)) {
        case sys::PathKind::kDirectory:
            return Refusal{"is a directory", std::nullopt};
        case sys::PathKind::kOther:
            // Nor is it opened: a pipe without a writer would keep the open waiting.
            return Refusal{"is a pipe or a device, not a file that the reader can seek in",
                           std::nullopt};
        case sys::PathKind::kNothing:
        case sys::PathKind::kFile:
            break;
    }
    sys::File file = sys::OpenToRead(path);
    if (file == sys::kNoFile) return std::nullopt;
    const int64_t size = sys::SizeOf(file);
    const Bytes head = ReadUpTo(file, tga_header::kSize, 0);
    sys::Close(file);
    if (size == 0) return Refusal{"is empty", std::nullopt};
    if (const char* kind = ForeignKind(head)) {
        return Refusal{std::string("is a ") + kind + " file, not TGA", std::nullopt};
    }
    return std::nullopt;
}

Refusal ExplainRefusal(sys::File file, int16_t code) {
    std::optional<Broken> broken = FirstBrokenRule(file);
    if (broken && broken->code == code) return Refusal{broken->words, code};
    return Refusal{ResultWords(code), code};
}

void CheckTgaInput(const std::string& path) {
    if (std::optional<Refusal> refusal = RefuseBeforeReading(path)) {
        throw std::runtime_error(path + ": " + refusal->Text());
    }
}

void CheckTgaRead(int16_t result, const std::string& path, sys::File file) {
    if (result == 0) return;
    if (Interrupted()) throw Cancelled{};
    throw std::runtime_error(path + ": " + ExplainRefusal(file, result).Text());
}

}  // namespace tgahost::cli
