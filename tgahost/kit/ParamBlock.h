// The host's parameter block as our host lays it out: bytes addressed by their offsets, from
// the one table below. Nothing here knows the plug-in's own declaration of the block.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace tgahost {

// Offset and width are in bytes, and the accessors of ParamBlock use only these two; the name is a
// label.
struct Field {
    const char* name;
    uint32_t offset;
    uint32_t width;
};

namespace field {
// Several 8-byte pointers start at offsets that are not multiples of 8, such as 4, 12, 852 and
// 924, so a field must not be read in place through a typed pointer; Get and Set go byte by byte
// instead.
inline constexpr Field testAbort{"testAbort", 4, 8};
inline constexpr Field showProgress{"showProgress", 12, 8};
inline constexpr Field bufferSpace{"bufferSpace", 20, 4};
inline constexpr Field minBytesNeeded{"minBytesNeeded", 24, 4};
inline constexpr Field maxBytesNeeded{"maxBytesNeeded", 28, 4};
inline constexpr Field fileHandle{"fileHandle", 40, 8};
inline constexpr Field colorMode{"colorMode", 64, 2};
inline constexpr Field rows{"rows", 66, 2};
inline constexpr Field columns{"columns", 68, 2};
inline constexpr Field bitsPerChannel{"bitsPerChannel", 70, 2};
inline constexpr Field imageChannels{"imageChannels", 72, 2};
inline constexpr Field resolutionX{"resolutionX", 76, 4};
inline constexpr Field resolutionY{"resolutionY", 80, 4};
// The three palettes lie back to back, 84 + 256 = 340, 340 + 256 = 596, and end at 852, where the
// pixels pointer begins. They are wider than a number, so reach them through Bytes: Get and Set
// stop after the first 8 bytes.
inline constexpr Field paletteRed{"paletteRed", 84, 256};
inline constexpr Field paletteGreen{"paletteGreen", 340, 256};
inline constexpr Field paletteBlue{"paletteBlue", 596, 256};
inline constexpr Field pixels{"pixels", 852, 8};
inline constexpr Field areaTop{"pixelArea.top", 860, 2};
inline constexpr Field areaLeft{"pixelArea.left", 862, 2};
inline constexpr Field areaBottom{"pixelArea.bottom", 864, 2};
inline constexpr Field areaRight{"pixelArea.right", 866, 2};
inline constexpr Field firstChannel{"firstChannel", 868, 2};
inline constexpr Field lastChannel{"lastChannel", 870, 2};
inline constexpr Field pixelStride{"pixelStride", 872, 2};
// Bytes 874 and 875, just before this field, belong to no field, nor do 32 to 39; such gaps stay
// zero unless written through data().
inline constexpr Field rowStride{"rowStride", 876, 4};
inline constexpr Field channelStride{"channelStride", 880, 4};
inline constexpr Field channelMap{"channelMap", 884, 32};  // 16-bit entries
inline constexpr Field hostSignature{"hostSignature", 920, 4};
inline constexpr Field hostCallback{"hostCallback", 924, 8};
inline constexpr Field acceptedModes{"acceptedModes", 932, 2};
inline constexpr Field optionsHandle{"optionsHandle", 936, 8};
inline constexpr Field profileHandle{"profileHandle", 960, 8};
inline constexpr Field profileSize{"profileSize", 968, 4};
inline constexpr Field bufferSuite{"bufferSuite", 1020, 8};
inline constexpr Field handleSuite{"handleSuite", 1052, 8};
inline constexpr Field requestArea{"requestArea", 1072, 8};
inline constexpr Field basicSuite{"basicSuite", 1124, 8};

// Nothing ties this list to the constants above, so a new field has to be entered here as well.
inline constexpr Field kAll[] = {
    testAbort,     showProgress,  bufferSpace,  minBytesNeeded, maxBytesNeeded, fileHandle,
    colorMode,     rows,          columns,      bitsPerChannel, imageChannels,  resolutionX,
    resolutionY,   paletteRed,    paletteGreen, paletteBlue,    pixels,         areaTop,
    areaLeft,      areaBottom,    areaRight,    firstChannel,   lastChannel,    pixelStride,
    rowStride,     channelStride, channelMap,   hostSignature,  hostCallback,   acceptedModes,
    optionsHandle, profileHandle, profileSize,  bufferSuite,    handleSuite,    requestArea,
    basicSuite,
};
}  // namespace field

// The host's image modes, as colorMode holds them and as bit n of acceptedModes accepts mode n.
inline constexpr uint16_t kColorModeGrey = 1;
inline constexpr uint16_t kColorModeIndexed = 2;
// A plug-in that accepts these three modes has bits 1, 2 and 3 set in acceptedModes: 2 + 4 + 8 =
// 14.
inline constexpr uint16_t kColorModeRgb = 3;

// The buffer memory our hosts offer in bufferSpace before a save's estimate.
inline constexpr int32_t kOfferedBufferSpace = 64 << 20;

// Room for every field and the host's own bytes beyond them.
inline constexpr uint32_t kParamBlockSize = 1280;

class ParamBlock {
  public:
    // Until a field is set, its number reads as 0 and its pointer as null.
    ParamBlock() { bytes_.fill(0); }

    uint8_t* data() { return bytes_.data(); }
    const uint8_t* data() const { return bytes_.data(); }

    // Numbers of up to 8 bytes, little-endian; Get zero-extends, GetSigned sign-extends.
    uint64_t Get(Field f) const {
        uint64_t value = 0;
        // The limit of 8 keeps the shift below 64 bits. In a 2-byte field the bytes 34 12 give
        // 0x34 | 0x12 << 8 = 0x1234.
        for (uint32_t i = 0; i < f.width && i < 8; ++i) {
            value |= uint64_t(bytes_[f.offset + i]) << (8 * i);
        }
        return value;
    }
    int64_t GetSigned(Field f) const {
        uint64_t value = Get(f);
        // Fills the bits above the field with its sign bit: 0xFFFE in 2 bytes has bit 15 set and
        // becomes -2. Fields of 8 bytes must skip this, as a shift by 64 is undefined.
        if (f.width < 8 && (value >> (8 * f.width - 1) & 1)) value |= ~uint64_t(0) << (8 * f.width);
        return int64_t(value);
    }
    // Keeps the low bytes that fit and drops the rest without notice: 70000 in a 2-byte field is
    // stored as 4464. A negative number is stored in two's complement, so read it back with
    // GetSigned.
    void Set(Field f, uint64_t value) {
        for (uint32_t i = 0; i < f.width && i < 8; ++i)
            bytes_[f.offset + i] = uint8_t(value >> (8 * i));
    }

    // The block holds only the address: T is the caller's claim, and what it points to must
    // outlive its use.
    template <typename T>
    T* GetPointer(Field f) const {
        return reinterpret_cast<T*>(uintptr_t(Get(f)));
    }
    void SetPointer(Field f, const void* p) { Set(f, uint64_t(uintptr_t(p))); }

    // The pointer leads into this block itself, so writes take effect at once and the caller must
    // stay within the field's width.
    uint8_t* Bytes(Field f) { return bytes_.data() + f.offset; }
    const uint8_t* Bytes(Field f) const { return bytes_.data() + f.offset; }

    // The index must be 0 to 15; entry 15 takes the last two of the map's 32 bytes. Entries are
    // signed, so FF FF reads as -1.
    int16_t ChannelMapEntry(int index) const {
        return int16_t(bytes_[field::channelMap.offset + 2 * index] |
                       bytes_[field::channelMap.offset + 2 * index + 1] << 8);
    }

  private:
    // Aligning the start also aligns each pointer field whose offset is a multiple of 8, such as
    // fileHandle at 40.
    alignas(8) std::array<uint8_t, kParamBlockSize> bytes_;
};

}  // namespace tgahost
