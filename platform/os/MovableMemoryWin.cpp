// Movable memory as Windows has it: global-memory blocks, found again from the address of
// their data with GlobalHandle.
#include <windows.h>

#include "platform/os/MovableMemory.h"

namespace platform::os {
namespace {

HGLOBAL Global(MovableBlock block) {
    return reinterpret_cast<HGLOBAL>(block);
}

}  // namespace

MovableBlock MovableAlloc(std::size_t size) {
    // A movable block of no bytes would be a discarded one, without an address to find it by.
    UINT flags = size == 0 ? GMEM_FIXED | GMEM_ZEROINIT : GMEM_MOVEABLE | GMEM_ZEROINIT;
    HGLOBAL global = GlobalAlloc(flags, size);
    if (global == nullptr) return nullptr;
    // Locked for its whole life, so that its data stay where a master pointer records them.
    if (GlobalLock(global) == nullptr) {
        GlobalFree(global);
        return nullptr;
    }
    return reinterpret_cast<MovableBlock>(global);
}

void* MovableData(MovableBlock block) {
    if (block == nullptr) return nullptr;
    void* data = GlobalLock(Global(block));
    GlobalUnlock(Global(block));
    return data;
}

MovableBlock MovableBlockAt(const void* address) {
    if (address == nullptr) return nullptr;
    HGLOBAL global = GlobalHandle(address);
    if (global == nullptr) return nullptr;
    // Only a block whose data begin exactly there; an address inside one does not count.
    void* data = GlobalLock(global);
    if (data != nullptr) GlobalUnlock(global);
    return data == address ? reinterpret_cast<MovableBlock>(global) : nullptr;
}

std::size_t MovableSize(MovableBlock block) {
    return block ? GlobalSize(Global(block)) : 0;
}

void MovableFree(MovableBlock block) {
    if (block == nullptr) return;
    GlobalUnlock(Global(block));
    GlobalFree(Global(block));
}

}  // namespace platform::os
