// Movable memory: blocks that the operating system allocates and can find again by the
// address of their data, as the Windows global-memory services do.
#pragma once

#include <cstddef>

#if defined(_WIN32)
#define TGAOS_API
#else
#define TGAOS_API __attribute__((visibility("default")))
#endif

namespace platform::os {

struct MovableBlockRecord;
using MovableBlock = MovableBlockRecord*;

// A zeroed block of `size` bytes, or null when there is no memory.
TGAOS_API MovableBlock MovableAlloc(std::size_t size);
TGAOS_API void* MovableData(MovableBlock block);
// The block whose data begins exactly at `address`, or null.
TGAOS_API MovableBlock MovableBlockAt(const void* address);
TGAOS_API std::size_t MovableSize(MovableBlock block);
TGAOS_API void MovableFree(MovableBlock block);

}  // namespace platform::os
