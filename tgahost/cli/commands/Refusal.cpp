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

std::string Number(int64_t value) {
    return std::to_string(value);
}

}  // namespace

std::optional<BrokenRule> BrokenHeaderRule(const TgaHeader& header) {
    if (header.colorMapType > 1) {
        return BrokenRule{"colour-map type " + Number(header.colorMapType) + " is neither 0 nor 1",
                          kErrCannotRead};
    }
    const uint8_t kind = header.kind();
    if (header.imageType == 0) return BrokenRule{"image type 0 holds no image", kErrCannotRead};
    if (kind < kTgaKindColorMapped || kind > kTgaKindGrey) {
        return BrokenRule{
            "image type " + Number(header.imageType) + " is not one of 1, 2, 3, 9, 10, 11",
            kErrCannotRead};
    }
    for (auto [name, value] : {std::pair{"width", header.width}, {"height", header.height}}) {
        if (value == 0) return BrokenRule{std::string("the ") + name + " is 0", kErrCannotRead};
        if (value > kTgaLargestDimension) {
            return BrokenRule{std::string(name) + " " + Number(value) + " is more than " +
                                  Number(kTgaLargestDimension),
                              kErrCannotRead};
        }
    }
    // The kinds and depths taken are those the kit knows the reader's rows of.
    if (row_path::PathOf(kind, header.pixelDepth, false, false) == row_path::Path::kNone) {
        const std::string depth = Number(header.pixelDepth) + "-bit ";
        const char* what = kind == kTgaKindGrey
                               ? (header.alphaBits() != 0 ? "grey with alpha" : "grey")
                           : kind == kTgaKindTrueColor ? "true colour"
                                                       : "colour-mapped pixels";
        return BrokenRule{
            depth + what + (kind == kTgaKindColorMapped ? " are" : " is") + " not supported",
            kErrBadParameters};
    }
    if (kind == kTgaKindColorMapped && header.colorMapType != 1) {
        return BrokenRule{"a colour-mapped image without a colour map", kErrBadParameters};
    }
    if (kind != kTgaKindColorMapped) return std::nullopt;
    // The first index and the length are unsigned.
    const int first = header.colorMapFirst;
    const int length = header.colorMapLength;
    const uint8_t bits = header.mapEntryBits;
    if (bits == 0) return BrokenRule{"the colour map's entries have 0 bits", kErrCannotRead};
    if (length == 0) return BrokenRule{"the colour map has no entries", kErrCannotRead};
    const bool sizeTaken = bits == 15 || bits == 16 || bits == 24 || bits == 32;
    if (first < kTgaColorMapIndexes && !sizeTaken) {
        return BrokenRule{"colour-map entries of " + Number(bits) + " bits are not supported",
                          kErrCannotRead};
    }
    return std::nullopt;
}

namespace {

// Bytes of one colour-map entry as the file lays them out.
int64_t EntryBytes(const TgaHeader& header) {
    return (header.mapEntryBits + 7) / 8;
}

std::string MapRunsPast(const TgaHeader& header, int64_t size) {
    return "the colour map of " + Number(header.colorMapLength) + " entries needs " +
           Number(EntryBytes(header) * header.colorMapLength) + " bytes; the file ends at byte " +
           Number(size);
}

// The TGA 2.0 footer that the file ends in, its signature and the '.' after it, or nothing.
std::optional<Bytes> ReadFooter(sys::File file, int64_t size) {
    if (size < int64_t(kTgaFooterSize)) return std::nullopt;
    Bytes footer = ReadUpTo(file, kTgaFooterSize, uint64_t(size) - kTgaFooterSize);
    const size_t length = std::strlen(kTgaFooterSignature);
    if (footer.size() != kTgaFooterSize ||
        std::memcmp(footer.data() + kFooterSignature, kTgaFooterSignature, length) != 0 ||
        footer[kFooterSignature + length] != '.') {
        return std::nullopt;
    }
    return footer;
}

// An extension area is one when its size field holds the format's size or its bytes up to the
// footer.
bool ExtensionAreaAt(sys::File file, int64_t at, int64_t footerAt) {
    if (footerAt - at < 2) return false;
    const Bytes field = ReadUpTo(file, 2, uint64_t(at));
    if (field.size() != 2) return false;
    const int64_t size = TgaU16(field.data());
    return size == footerAt - at || (size == kTgaExtensionAreaSize && size <= footerAt - at);
}

// A developer directory is one when it has an entry, its entries lie before the footer and the
// data of each lie inside the file.
bool DirectoryAt(sys::File file, int64_t at, int64_t footerAt, int64_t size) {
    const Bytes count = ReadUpTo(file, 2, uint64_t(at));
    if (count.size() != 2) return false;
    const int64_t entries = int16_t(TgaU16(count.data()));
    const int64_t bytes = entries * int64_t(kDeveloperEntrySize);
    if (entries < 1 || bytes > footerAt - at - 2) return false;
    const Bytes table = ReadUpTo(file, size_t(bytes), uint64_t(at + 2));
    if (int64_t(table.size()) != bytes) return false;
    for (int64_t i = 0; i < entries; ++i) {
        const uint8_t* entry = table.data() + i * int64_t(kDeveloperEntrySize);
        const int64_t offset = TgaU32(entry + 2);
        if (offset > size || int64_t(TgaU32(entry + 6)) > size - offset) return false;
    }
    return true;
}

// Where the pixel data that begin at `start` must end: the file's end without a footer; with
// one, the footer, or an area it names that lies after their start and is truly one. An offset
// that names no area there leaves the bytes to the pixels.
struct DataEnd {
    int64_t at;
    bool fileEnd;
};
DataEnd PixelDataEnd(sys::File file, int64_t size, int64_t start) {
    const std::optional<Bytes> footer = ReadFooter(file, size);
    if (!footer) return {size, true};
    const int64_t footerAt = size - int64_t(kTgaFooterSize);
    int64_t end = footerAt;
    const int64_t extension = TgaU32(footer->data() + kFooterExtensionOffset);
    const int64_t directory = TgaU32(footer->data() + kFooterDeveloperOffset);
    auto cuts = [&](int64_t area) { return area != 0 && area >= start && area < end; };
    if (cuts(extension) && ExtensionAreaAt(file, extension, footerAt)) end = extension;
    if (cuts(directory) && DirectoryAt(file, directory, footerAt, size)) end = directory;
    return {end, false};
}

// Run-length packets from `start` up to `end`, counted until they cover the image: a packet is
// taken whole, also the last one, whose pixels may run past the image. The pixels covered when
// the data end first, or nothing when they suffice.
std::optional<int64_t> PixelsBeforeTheEnd(sys::File file, const TgaHeader& header, int64_t start,
                                          int64_t end) {
    constexpr size_t kBlock = 0x10000;
    const int64_t pixelBytes = PixelFileBytes(header);
    const int64_t total = int64_t(header.width) * header.height;
    int64_t pixels = 0;
    int64_t at = start;
    Bytes block;
    int64_t blockAt = start;
    while (pixels < total) {
        if (at >= end) return pixels;
        if (at < blockAt || at >= blockAt + int64_t(block.size())) {
            blockAt = at;
            block = ReadUpTo(file, size_t(std::min<int64_t>(kBlock, end - at)), uint64_t(at));
            if (block.empty()) return pixels;
        }
        const uint8_t packet = block[size_t(at - blockAt)];
        const int64_t count = (packet & 0x7F) + 1;
        const int64_t bytes = 1 + ((packet & 0x80) != 0 ? pixelBytes : count * pixelBytes);
        if (bytes > end - at) return pixels;
        at += bytes;
        pixels += count;
    }
    return std::nullopt;
}

// The colour map's entries that are read (those of indexes below 256) and the pixel data must
// lie inside the file, and the pixel data before the footer or an area it names. Uncompressed
// rows cut short at the file's end fail by the path they take, before the footer or an area
// with kErrReadData on every path; run-length data take whatever lies before that end.
std::optional<BrokenRule> BrokenExtentRule(sys::File file, const TgaHeader& header, int64_t size) {
    const int64_t mapOffset = int64_t(tga_header::kSize) + header.idLength;
    const int64_t mapBytes =
        header.colorMapType == 1 ? EntryBytes(header) * header.colorMapLength : 0;
    if (header.kind() == kTgaKindColorMapped) {
        const int first = header.colorMapFirst;
        const int64_t read =
            std::min<int64_t>(header.colorMapLength, std::max(0, kTgaColorMapIndexes - first));
        if (mapOffset + read * EntryBytes(header) > size) {
            return BrokenRule{MapRunsPast(header, size), kErrCannotRead};
        }
    }
    const row_path::Path path = RowPathOf(header);
    const int16_t code = row_path::TruncationCode(path);
    const int64_t start = mapOffset + mapBytes;
    // The rows begin after the whole map, read or not.
    if (mapBytes > 0 && start > size) {
        return BrokenRule{MapRunsPast(header, size), code};
    }
    const DataEnd end = PixelDataEnd(file, size, start);
    if (path == row_path::Path::kRle) {
        std::optional<int64_t> pixels = PixelsBeforeTheEnd(file, header, start, end.at);
        if (!pixels) return std::nullopt;
        return BrokenRule{"the run-length data end at byte " + Number(std::max(start, end.at)) +
                              " with " + Number(*pixels) + " of " +
                              Number(int64_t(header.width) * header.height) + " pixels",
                          code};
    }
    const int64_t dataEnd = start + int64_t(header.width) * header.height * PixelFileBytes(header);
    if (dataEnd <= end.at) return std::nullopt;
    return BrokenRule{"the pixel data ends at byte " + Number(end.at) + " of " + Number(dataEnd),
                      end.fileEnd ? code : kErrReadData};
}

}  // namespace

std::optional<BrokenRule> FirstBrokenRule(sys::File file) {
    const int64_t size = sys::SizeOf(file);
    if (size < 0) return std::nullopt;
    if (size < int64_t(tga_header::kSize)) {
        return BrokenRule{
            "the header ends at byte " + Number(size) + " of " + Number(tga_header::kSize),
            kErrCannotRead};
    }
    if (size > kLargestFile) {
        return BrokenRule{"is 4 GiB or larger, more than the format's 32-bit size can hold",
                          kErrCannotRead};
    }
    // The footer, its developer directory and the profile there are optional: a footer without
    // its '.' is none, and an unreadable directory or profile leaves the image without one.
    std::optional<TgaHeader> header = ReadTgaHeader(file);
    if (!header) return std::nullopt;
    if (auto broken = BrokenHeaderRule(*header)) return broken;
    return BrokenExtentRule(file, *header, size);
}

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
    std::optional<BrokenRule> broken = FirstBrokenRule(file);
    if (broken && broken->code == code) return Refusal{broken->words, code};
    return Refusal{ResultWords(code), code};
}

void CheckNotDirectory(const std::string& path) {
    if (sys::KindAt(path) == sys::PathKind::kDirectory) {
        throw std::runtime_error(path + ": is a directory");
    }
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
