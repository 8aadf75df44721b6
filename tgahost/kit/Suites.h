// The host's callback tables as our hosts lay them out: each entry by its byte offset, stated once
// for the kit's host, its UI suite and the fuzz targets' hosts. Nothing here knows the plug-in's
// own declaration of the suites.
#pragma once

#include <cstdint>
#include <cstring>

namespace tgahost {

// Eight procedure slots after a version and a count; the plug-in calls three of them.
namespace buffer_suite {
inline constexpr uint32_t kVersion = 0;    // 16 bits
inline constexpr uint32_t kProcCount = 2;  // 16 bits
inline constexpr uint32_t kFirstSlot = 8;
inline constexpr uint32_t kSlots = 8;
constexpr uint32_t SlotOffset(uint32_t slot) {
    return kFirstSlot + 8 * slot;
}
inline constexpr uint32_t kLock = SlotOffset(1);
inline constexpr uint32_t kFree = SlotOffset(3);
inline constexpr uint32_t kAllocate = SlotOffset(6);
inline constexpr uint32_t kSize = SlotOffset(kSlots);
inline constexpr uint16_t kUsableVersion = 2;
inline constexpr uint16_t kUsableProcCount = 8;
}  // namespace buffer_suite

// A head the plug-in never examines, then three procedures; the last may be null.
namespace handle_suite {
inline constexpr uint32_t kNewHandle = 8;
inline constexpr uint32_t kDisposeHandle = 16;
inline constexpr uint32_t kHandleSize = 24;
inline constexpr uint32_t kSize = 32;
}  // namespace handle_suite

namespace basic_suite {
inline constexpr uint32_t kObtainSuite = 0;
inline constexpr uint32_t kRelinquishSuite = 8;
inline constexpr uint32_t kSize = 16;
}  // namespace basic_suite

// The UI suite served through the basic suite: the supplier, an entry never called, the parent.
namespace ui_suite {
inline constexpr uint32_t kGetSupplier = 0;
inline constexpr uint32_t kReserved = 8;
inline constexpr uint32_t kGetParentNode = 16;
inline constexpr uint32_t kSize = 24;
}  // namespace ui_suite

// A procedure's address stored at `offset` of a table, as the plug-in's pointers are 8 bytes.
inline void PutPointer(uint8_t* table, uint32_t offset, const void* p) {
    const uint64_t value = uint64_t(uintptr_t(p));
    std::memcpy(table + offset, &value, 8);
}

}  // namespace tgahost
