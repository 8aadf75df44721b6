// The parameter block that the host passes on every call. A 64-bit little-endian structure
// packed to 4 bytes: pointers lie at multiples of 4, not 8. Only the fields the plug-in uses are
// named; the byte ranges between them belong to the host.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugin/format/tga/host/HostSuites.h"

namespace tga {

using HostFileHandle = intptr_t;  // the operating system's handle of the open file

// With exclusive ends, the height is bottom - top and the width right - left: top 2 and bottom 5
// cover rows 2, 3 and 4.
struct HostRect {
    int16_t top;
    int16_t left;
    int16_t bottom;  // exclusive
    int16_t right;   // exclusive
};

#pragma pack(push, 4)
// The host works on this same memory, so order, widths and packing must not change. The number in
// each reserved range's name is its byte offset: reserved32 starts at 32 and its 8 bytes lead up
// to fileHandle at 40.
struct HostFormatRecord {
    uint8_t reserved0[4];
    uint8_t (*testAbort)();  // nonzero: the user asked to stop
    void (*showProgress)(int32_t done, int32_t total);
    int32_t bufferSpace;
    int32_t minBytesNeeded;
    int32_t maxBytesNeeded;
    uint8_t reserved32[8];
    HostFileHandle fileHandle;
    uint8_t reserved48[16];
    uint16_t colorMode;  // 1 grey scale, 2 indexed colour, 3 RGB colour
    // Signed 16-bit, like the columns, so neither can exceed 32767.
    int16_t rows;
    int16_t columns;
    int16_t bitsPerChannel;
    uint16_t imageChannels;
    uint8_t reserved74[2];
    // The whole part is in the upper 16 bits: 72 is stored as 72 * 65536 = 0x00480000.
    int32_t resolutionX;  // 16.16 fixed point
    int32_t resolutionY;
    uint8_t paletteRed[256];
    uint8_t paletteGreen[256];
    uint8_t paletteBlue[256];
    void* pixels;
    HostRect pixelArea;
    int16_t firstChannel;
    int16_t lastChannel;
    int16_t pixelStride;
    uint8_t reserved874[2];
    int32_t rowStride;
    int32_t channelStride;
    int16_t channelMap[16];
    uint8_t reserved916[4];
    uint32_t hostSignature;
    void (*hostCallback)(int32_t request, uint64_t* value);
    // Grey scale, indexed and RGB together are 1 << 1 | 1 << 2 | 1 << 3 = 14.
    int16_t acceptedModes;  // bit n set: mode n accepted
    uint8_t reserved934[2];
    // May be null; the options dialog then returns false without storing the choice.
    HostHandle optionsHandle;
    uint8_t reserved944[16];
    HostHandle profileHandle;
    uint32_t profileSize;
    uint8_t reserved972[48];
    // Reached through the wrappers in Buffers.cpp, which test the table before every call.
    HostBufferSuite* bufferSuite;
    uint8_t reserved1028[24];
    // When this is null or has no size entry, QueryHandleSize asks the operating system instead.
    HostHandleSuite* handleSuite;
    uint8_t reserved1060[12];
    int16_t (*requestArea)();
    uint8_t reserved1080[44];
    // The options dialog checks both this pointer and its obtainSuite entry before asking for the
    // UI suite.
    HostBasicSuite* basicSuite;
};
#pragma pack(pop)

// These checks tie the named fields to the host's byte positions, so a changed width or lost
// packing stops the build instead of shifting later fields. Without the packing, testAbort would
// move from 4 to 8.
static_assert(offsetof(HostFormatRecord, testAbort) == 4);
static_assert(offsetof(HostFormatRecord, showProgress) == 12);
static_assert(offsetof(HostFormatRecord, bufferSpace) == 20);
static_assert(offsetof(HostFormatRecord, minBytesNeeded) == 24);
static_assert(offsetof(HostFormatRecord, maxBytesNeeded) == 28);
static_assert(offsetof(HostFormatRecord, fileHandle) == 40);
static_assert(offsetof(HostFormatRecord, colorMode) == 64);
static_assert(offsetof(HostFormatRecord, rows) == 66);
static_assert(offsetof(HostFormatRecord, columns) == 68);
static_assert(offsetof(HostFormatRecord, bitsPerChannel) == 70);
static_assert(offsetof(HostFormatRecord, imageChannels) == 72);
static_assert(offsetof(HostFormatRecord, resolutionX) == 76);
static_assert(offsetof(HostFormatRecord, resolutionY) == 80);
static_assert(offsetof(HostFormatRecord, paletteRed) == 84);
static_assert(offsetof(HostFormatRecord, paletteGreen) == 340);
static_assert(offsetof(HostFormatRecord, paletteBlue) == 596);
static_assert(offsetof(HostFormatRecord, pixels) == 852);
static_assert(offsetof(HostFormatRecord, pixelArea) == 860);
// The rectangle's own offsets are added to its start: 860 + 2 = 862 for left.
static_assert(offsetof(HostFormatRecord, pixelArea) + offsetof(HostRect, left) == 862);
static_assert(offsetof(HostFormatRecord, pixelArea) + offsetof(HostRect, bottom) == 864);
static_assert(offsetof(HostFormatRecord, pixelArea) + offsetof(HostRect, right) == 866);
static_assert(offsetof(HostFormatRecord, firstChannel) == 868);
static_assert(offsetof(HostFormatRecord, lastChannel) == 870);
static_assert(offsetof(HostFormatRecord, pixelStride) == 872);
static_assert(offsetof(HostFormatRecord, rowStride) == 876);
static_assert(offsetof(HostFormatRecord, channelStride) == 880);
static_assert(offsetof(HostFormatRecord, channelMap) == 884);
// The channel map's 16 two-byte entries run from 884 to 916, and four reserved bytes follow.
static_assert(offsetof(HostFormatRecord, hostSignature) == 920);
static_assert(offsetof(HostFormatRecord, hostCallback) == 924);
static_assert(offsetof(HostFormatRecord, acceptedModes) == 932);
static_assert(offsetof(HostFormatRecord, optionsHandle) == 936);
static_assert(offsetof(HostFormatRecord, profileHandle) == 960);
static_assert(offsetof(HostFormatRecord, profileSize) == 968);
static_assert(offsetof(HostFormatRecord, bufferSuite) == 1020);
static_assert(offsetof(HostFormatRecord, handleSuite) == 1052);
static_assert(offsetof(HostFormatRecord, requestArea) == 1072);
static_assert(offsetof(HostFormatRecord, basicSuite) == 1124);
// The last pointer starts at 1124 and takes 8 bytes; 1132 is a multiple of 4, so no tail padding
// is added.
static_assert(sizeof(HostFormatRecord) == 1132);

// These values are compared with colorMode and also number the bits of acceptedModes.
inline constexpr uint16_t kColorModeGrey = 1;
inline constexpr uint16_t kColorModeIndexed = 2;
inline constexpr uint16_t kColorModeRgb = 3;

}  // namespace tga
