#include "platform/os/MovableMemory.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_map>

namespace platform::os {

struct MovableBlockRecord {
    void* data;
    std::size_t size;
};

namespace {

// Every live block by the address of its data, so that an arbitrary address can be tested
// without reading memory that may not belong to a block.
struct Registry {
    std::mutex lock;
    std::unordered_map<const void*, MovableBlockRecord*> blocks;
};

Registry& TheRegistry() {
    static Registry* registry = new Registry;  // outlives every static destructor
    return *registry;
}

}  // namespace

MovableBlock MovableAlloc(std::size_t size) {
    // A zero-byte block still needs an address of its own.
    void* data = std::calloc(size == 0 ? 1 : size, 1);
    if (data == nullptr) return nullptr;
    auto* block = new (std::nothrow) MovableBlockRecord{data, size};
    if (block == nullptr) {
        std::free(data);
        return nullptr;
    }
    Registry& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    registry.blocks.emplace(data, block);
    return block;
}

void* MovableData(MovableBlock block) {
    return block ? block->data : nullptr;
}

MovableBlock MovableBlockAt(const void* address) {
    if (address == nullptr) return nullptr;
    Registry& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    auto found = registry.blocks.find(address);
    return found == registry.blocks.end() ? nullptr : found->second;
}

std::size_t MovableSize(MovableBlock block) {
    return block ? block->size : 0;
}

void MovableFree(MovableBlock block) {
    if (block == nullptr) return;
    {
        Registry& registry = TheRegistry();
        std::lock_guard guard(registry.lock);
        registry.blocks.erase(block->data);
    }
    std::free(block->data);
    delete block;
}

}  // namespace platform::os
