// The record that the plug-in keeps in the host's options handle: the layout of the last file
// read and the save options. The host stores it with its documents, so both stored layouts
// are fixed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugin/format/tga/TargaGlobals.h"
#include "plugin/format/tga/host/HostSuites.h"

namespace tga {

inline constexpr uint32_t kInfoRecordSignature = FourCharCode("Vopt");  // stored byte-swapped
inline constexpr uint32_t kNoOffset = 0xFFFFFFFF;  // an area that the file does not have
inline constexpr uint8_t kDefaultBitsPerPixel = 24;

// The current layout: 4-byte fields on 2-byte boundaries, 54 bytes.
#pragma pack(push, 2)
struct TargaInfoRecord {
    uint32_t fileSize;
    uint32_t imageIdOffset;
    uint32_t colorMapOffset;
    uint32_t imageDataOffset;
    uint32_t developerDirOffset;
    uint32_t extensionOffset;
    uint32_t footerOffset;
    uint8_t imageIdLength;
    uint8_t reserved29;
    uint32_t colorMapBytes;
    uint32_t imageDataBytes;
    uint32_t developerAreaBytes;
    uint32_t extensionAreaBytes;
    uint8_t optionsChosen;
    uint8_t bitsPerPixel;
    uint32_t signature;
    uint8_t rleCompression;
    uint8_t reserved53;
};
#pragma pack(pop)

static_assert(offsetof(TargaInfoRecord, footerOffset) == 24);
static_assert(offsetof(TargaInfoRecord, imageIdLength) == 28);
static_assert(offsetof(TargaInfoRecord, colorMapBytes) == 30);
static_assert(offsetof(TargaInfoRecord, imageDataBytes) == 34);
static_assert(offsetof(TargaInfoRecord, developerAreaBytes) == 38);
static_assert(offsetof(TargaInfoRecord, extensionAreaBytes) == 42);
static_assert(offsetof(TargaInfoRecord, optionsChosen) == 46);
static_assert(offsetof(TargaInfoRecord, bitsPerPixel) == 47);
static_assert(offsetof(TargaInfoRecord, signature) == 48);
static_assert(offsetof(TargaInfoRecord, rleCompression) == 52);
inline constexpr int32_t kInfoRecordSize = 54;
static_assert(sizeof(TargaInfoRecord) == kInfoRecordSize);

// The earlier layout with natural alignment, 60 bytes; converted when met.
struct TargaInfoRecord60 {
    uint32_t fileSize;
    uint32_t imageIdOffset;
    uint32_t colorMapOffset;
    uint32_t imageDataOffset;
    uint32_t developerDirOffset;
    uint32_t extensionOffset;
    uint32_t footerOffset;
    uint8_t imageIdLength;
    uint8_t reserved29[3];
    uint32_t colorMapBytes;
    uint32_t imageDataBytes;
    uint32_t developerAreaBytes;
    uint32_t extensionAreaBytes;
    uint8_t optionsChosen;
    uint8_t bitsPerPixel;
    uint8_t reserved50[2];
    uint32_t signature;
    uint8_t rleCompression;
    uint8_t reserved57[3];
};

static_assert(offsetof(TargaInfoRecord60, colorMapBytes) == 32);
static_assert(offsetof(TargaInfoRecord60, optionsChosen) == 48);
static_assert(offsetof(TargaInfoRecord60, bitsPerPixel) == 49);
static_assert(offsetof(TargaInfoRecord60, signature) == 52);
static_assert(offsetof(TargaInfoRecord60, rleCompression) == 56);
inline constexpr int32_t kInfoRecord60Size = 60;
static_assert(sizeof(TargaInfoRecord60) == kInfoRecord60Size);

inline TargaInfoRecord* InfoRecordOf(HostHandle handle) {
    return static_cast<TargaInfoRecord*>(*handle);
}

// Fills an empty optionsHandle with a fresh record; kErrMemFull in result when no handle comes.
int16_t CreateInfoRecord(TargaGlobals* globals);
// The size test run before every selector but 25: keeps, converts or replaces the record.
void MigrateInfoRecord(TargaGlobals* globals);

struct SaveOptions {
    uint32_t channels;  // 3 or 4
    uint8_t rle;        // 0 or 1
};
SaveOptions GetSaveOptions(const HostFormatRecord* record);

}  // namespace tga
