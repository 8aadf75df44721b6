// The host's callback tables as the plug-in sees them. Their offsets and entry orders are
// fixed by the host.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tga {

// A handle is a pointer to a master pointer, which holds the address of the handle's data.
using HostHandle = void**;

// A buffer is named by a pointer-sized ID that the host hands out; null means no buffer.
struct HostBufferRecord;
using HostBufferId = HostBufferRecord*;

using HostUnusedProc = void (*)();

struct HostBufferSuite {
    uint16_t version;    // must be 2
    uint16_t procCount;  // must be at least 8
    uint8_t reserved4[4];
    HostUnusedProc slot0;
    void* (*lock)(HostBufferId id, uint8_t flag);
    HostUnusedProc slot2;
    void (*free)(HostBufferId id);
    HostUnusedProc slot4;
    HostUnusedProc slot5;  // neither tested nor called
    int16_t (*allocate)(int64_t size, HostBufferId* id);
    HostUnusedProc slot7;
};
static_assert(offsetof(HostBufferSuite, version) == 0);
static_assert(offsetof(HostBufferSuite, procCount) == 2);
static_assert(offsetof(HostBufferSuite, slot0) == 8);
static_assert(offsetof(HostBufferSuite, lock) == 16);
static_assert(offsetof(HostBufferSuite, slot2) == 24);
static_assert(offsetof(HostBufferSuite, free) == 32);
static_assert(offsetof(HostBufferSuite, slot4) == 40);
static_assert(offsetof(HostBufferSuite, slot5) == 48);
static_assert(offsetof(HostBufferSuite, allocate) == 56);
static_assert(offsetof(HostBufferSuite, slot7) == 64);

inline constexpr uint16_t kBufferSuiteVersion = 2;
inline constexpr uint16_t kBufferSuiteMinProcs = 8;

struct HostHandleSuite {
    void* head;  // never examined
    HostHandle (*newHandle)(int32_t size);
    void (*disposeHandle)(HostHandle handle);
    int32_t (*handleSize)(HostHandle handle);  // may be null
};
static_assert(offsetof(HostHandleSuite, newHandle) == 8);
static_assert(offsetof(HostHandleSuite, disposeHandle) == 16);
static_assert(offsetof(HostHandleSuite, handleSize) == 24);

struct HostBasicSuite {
    int32_t (*obtainSuite)(const char* name, int32_t version, const void** suite);
    int32_t (*relinquishSuite)(const char* name, int32_t version);
};
static_assert(offsetof(HostBasicSuite, obtainSuite) == 0);
static_assert(offsetof(HostBasicSuite, relinquishSuite) == 8);

// Four-character codes are 32-bit numbers whose most significant byte is the first character.
constexpr uint32_t FourCharCode(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 |
           uint32_t(uint8_t(code[2])) << 8 | uint32_t(uint8_t(code[3]));
}

}  // namespace tga
