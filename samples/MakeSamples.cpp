// Writes one small picture as TGA files of every image type, depth and order that the plug-in
// reads, byte by byte from the TGA layout: make_samples DIRECTORY.
//
// Every file shows the same scene, so their decodings can be compared by eye: a gradient with a
// white block at the top left (which shows that rows and pixels came out in the right order),
// a black bar along the bottom (long runs that cross rows when run-length encoded) and, where
// the file has alpha, a half-transparent disc.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/TgaBuilder.h"
#include "tgahost/kit/TgaFile.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kWidth = 96;
constexpr int kHeight = 64;

struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba& other) const {
        return r == other.r && g == other.g && b == other.b && a == other.a;
    }
};

bool InBlock(int x, int y) {
    return x >= 8 && x < 32 && y >= 6 && y < 22;
}
bool InBar(int y) {
    return y >= kHeight - 6;
}

Rgba Gradient(int x, int y) {
    return {uint8_t(x * 255 / (kWidth - 1)), uint8_t(y * 255 / (kHeight - 1)), 96, 255};
}

Rgba Scene(int x, int y) {
    if (InBar(y)) return {0, 0, 0, 255};
    if (InBlock(x, y)) return {255, 255, 255, 255};
    Rgba pixel = Gradient(x, y);
    int dx = x - 72, dy = y - 28;
    if (dx * dx + dy * dy < 14 * 14) pixel.a = 128;
    return pixel;
}

uint8_t Grey(const Rgba& p) {
    return uint8_t((p.r * 299 + p.g * 587 + p.b * 114 + 500) / 1000);
}

// The colour-mapped scene: a 16 x 15 grid of gradient colours, then white and black.
constexpr int kGridColumns = 16, kGridRows = 15;
constexpr int kWhiteIndex = kGridColumns * kGridRows, kBlackIndex = kWhiteIndex + 1;
constexpr int kMapLength = kBlackIndex + 1;

int SceneIndex(int x, int y) {
    if (InBar(y)) return kBlackIndex;
    if (InBlock(x, y)) return kWhiteIndex;
    return x * kGridColumns / kWidth + kGridColumns * (y * kGridRows / kHeight);
}

Rgba MapColor(int index) {
    if (index == kWhiteIndex) return {255, 255, 255, 255};
    if (index == kBlackIndex) return {0, 0, 0, 255};
    int column = index % kGridColumns, row = index / kGridColumns;
    return Gradient((2 * column + 1) * kWidth / (2 * kGridColumns),
                    (2 * row + 1) * kHeight / (2 * kGridRows));
}

// A pixel or colour-map entry as the file stores it: 16 bits as 5-bit fields (the top bit
// for alpha), else blue, green, red and alpha.
void PutColor(Bytes& out, const Rgba& p, int bits) {
    if (bits == 15 || bits == 16) {
        uint16_t word = uint16_t((p.r >> 3) << 10 | (p.g >> 3) << 5 | (p.b >> 3));
        if (bits == 16 && p.a >= 128) word |= 0x8000;
        out.push_back(uint8_t(word));
        out.push_back(uint8_t(word >> 8));
        return;
    }
    out.insert(out.end(), {p.b, p.g, p.r});
    if (bits == 32) out.push_back(p.a);
}

void Put16(Bytes& out, uint32_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void Put32(Bytes& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// A small but well-formed ICC display profile: header, a description and a white point.
Bytes IccProfile() {
    auto be32 = [](Bytes& out, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(uint8_t(v >> shift));
    };
    auto text = [](Bytes& out, const char* s) {
        for (; *s; ++s)
            out.push_back(uint8_t(*s));
    };
    const char* description = "tgahost sample profile";
    Bytes desc;
    text(desc, "desc");
    be32(desc, 0);
    be32(desc, uint32_t(std::string(description).size() + 1));
    text(desc, description);
    desc.push_back(0);
    be32(desc, 0);                           // Unicode language
    be32(desc, 0);                           // Unicode count
    desc.insert(desc.end(), 2 + 1 + 67, 0);  // ScriptCode code, count and text
    while (desc.size() % 4 != 0)
        desc.push_back(0);
    Bytes wtpt;
    text(wtpt, "XYZ ");
    be32(wtpt, 0);
    be32(wtpt, 0x0000F6D6);  // D50: 0.9642, 1.0, 0.8249
    be32(wtpt, 0x00010000);
    be32(wtpt, 0x0000D32D);

    const uint32_t tableEnd = 128 + 4 + 2 * 12;
    const uint32_t size = tableEnd + uint32_t(desc.size() + wtpt.size());
    Bytes profile;
    be32(profile, size);
    be32(profile, 0);
    be32(profile, 0x02100000);
    text(profile, "mntrRGB XYZ ");
    for (uint16_t field : {2026, 1, 1, 0, 0, 0}) {
        profile.push_back(uint8_t(field >> 8));
        profile.push_back(uint8_t(field));
    }
    text(profile, "acsp");
    profile.insert(profile.end(), 64 - profile.size(), 0);
    be32(profile, 0);  // rendering intent
    be32(profile, 0x0000F6D6);
    be32(profile, 0x00010000);
    be32(profile, 0x0000D32D);
    profile.insert(profile.end(), 128 - profile.size(), 0);
    be32(profile, 2);
    text(profile, "desc");
    be32(profile, tableEnd);
    be32(profile, uint32_t(desc.size()));
    text(profile, "wtpt");
    be32(profile, tableEnd + uint32_t(desc.size()));
    be32(profile, uint32_t(wtpt.size()));
    profile.insert(profile.end(), desc.begin(), desc.end());
    profile.insert(profile.end(), wtpt.begin(), wtpt.end());
    return profile;
}

struct Sample {
    const char* name;
    uint8_t type;       // 1 to 3, plus 8 for run-length encoding
    uint8_t depth;      // bits per pixel
    uint8_t mapBits;    // bits per colour-map entry; colour-mapped types only
    uint16_t mapFirst;  // index of the first entry stored
    uint8_t descriptor;
    bool footer;  // an image ID, a developer directory with a profile, an extension area
};

const Sample kSamples[] = {
    {"grey.tga", 3, 8, 0, 0, 0x00, false},
    {"grey-rle.tga", 11, 8, 0, 0, 0x20, false},
    {"indexed-map15.tga", 1, 8, 15, 0, 0x00, false},
    {"indexed-map16.tga", 1, 8, 16, 0, 0x20, false},
    {"indexed-map24-first16.tga", 1, 8, 24, 16, 0x00, false},
    {"indexed-map32-rle.tga", 9, 8, 32, 0, 0x20, false},
    {"rgb16.tga", 2, 16, 0, 0, 0x00, false},
    {"rgb16-rle.tga", 10, 16, 0, 0, 0x20, false},
    {"rgb24.tga", 2, 24, 0, 0, 0x00, false},
    {"rgb24-top-down.tga", 2, 24, 0, 0, 0x20, false},
    {"rgb24-right-left.tga", 2, 24, 0, 0, 0x10, false},
    {"rgb24-rle.tga", 10, 24, 0, 0, 0x00, false},
    {"rgb32.tga", 2, 32, 0, 0, 0x28, false},
    {"rgb32-rle-right-left.tga", 10, 32, 0, 0, 0x38, false},
    {"rgb24-footer-profile.tga", 2, 24, 0, 0, 0x20, true},
};

Bytes Build(const Sample& sample) {
    const bool mapped = (sample.type & 7) == 1;
    const bool grey = (sample.type & 7) == 3;
    const bool rle = sample.type >= 9;
    const char* id = "tgahost sample";
    Bytes file;
    file.push_back(sample.footer ? uint8_t(std::string(id).size()) : 0);
    file.push_back(mapped ? 1 : 0);
    file.push_back(sample.type);
    Put16(file, mapped ? sample.mapFirst : 0);
    Put16(file, mapped ? kMapLength : 0);
    file.push_back(mapped ? sample.mapBits : 0);
    Put16(file, 0);
    Put16(file, 0);
    Put16(file, kWidth);
    Put16(file, kHeight);
    file.push_back(sample.depth);
    file.push_back(sample.descriptor);
    if (sample.footer) file.insert(file.end(), id, id + std::string(id).size());
    for (int index = 0; mapped && index < kMapLength; ++index) {
        PutColor(file, MapColor(index), sample.mapBits);
    }

    const bool topDown = (sample.descriptor & 0x20) != 0;
    const bool rightToLeft = (sample.descriptor & 0x10) != 0;
    Bytes pixels;
    for (int row = 0; row < kHeight; ++row) {
        int y = topDown ? row : kHeight - 1 - row;
        for (int column = 0; column < kWidth; ++column) {
            int x = rightToLeft ? kWidth - 1 - column : column;
            if (mapped) {
                pixels.push_back(uint8_t(SceneIndex(x, y) + sample.mapFirst));
            } else if (grey) {
                pixels.push_back(Grey(Scene(x, y)));
            } else {
                PutColor(pixels, Scene(x, y), sample.depth);
            }
        }
    }
    if (rle) {
        pixels = tgatest::EncodeRle(
            pixels, int(tgahost::row_path::FileBytesOf(sample.type & 7, sample.depth)));
    }
    file.insert(file.end(), pixels.begin(), pixels.end());
    if (!sample.footer) return file;

    // After the pixels: the profile, the developer directory that names it (behind a tag of no
    // interest), a TGA 2.0 extension area of zeros but its size, and the footer.
    Bytes profile = IccProfile();
    const uint32_t profileOffset = uint32_t(file.size());
    file.insert(file.end(), profile.begin(), profile.end());
    const uint32_t directoryOffset = uint32_t(file.size());
    Put16(file, 2);
    Put16(file, 5);
    Put32(file, 0);
    Put32(file, 0);
    Put16(file, 20);
    Put32(file, profileOffset);
    Put32(file, uint32_t(profile.size()));
    const uint32_t extensionOffset = uint32_t(file.size());
    const size_t extensionSize = 495;
    file.resize(file.size() + extensionSize, 0);
    file[extensionOffset] = uint8_t(extensionSize);  // the area's first field is its size
    file[extensionOffset + 1] = uint8_t(extensionSize >> 8);
    Put32(file, extensionOffset);
    Put32(file, directoryOffset);
    const char* signature = "TRUEVISION-XFILE.";
    file.insert(file.end(), signature, signature + 17);
    file.push_back(0);
    return file;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_samples DIRECTORY\n", stderr);
        return 2;
    }
    for (const Sample& sample : kSamples) {
        std::string path = std::string(argv[1]) + "/" + sample.name;
        Bytes bytes = Build(sample);
        FILE* file = std::fopen(path.c_str(), "wb");
        bool written =
            file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        if (file != nullptr && std::fclose(file) != 0) written = false;
        if (!written) {
            std::fprintf(stderr, "make_samples: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
