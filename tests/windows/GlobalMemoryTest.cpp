// The handle-size fallback against the system's own global-memory blocks: the size of a block
// found from the address of its data, and 0 with kErrNilHandle for anything else.
#include <windows.h>

#include <gtest/gtest.h>

#include "plugin/format/tga/host/Buffers.h"
#include "tests/support/LoadedPlugin.h"

namespace {

using tgatest::kErrNilHandle;

// A global-memory block as a host that does without a size entry would hand it over.
struct GlobalBlock {
    HGLOBAL global;
    void* master;
    GlobalBlock(UINT flags, SIZE_T size)
        : global(GlobalAlloc(flags, size)), master(global ? GlobalLock(global) : nullptr) {}
    ~GlobalBlock() {
        GlobalUnlock(global);
        GlobalFree(global);
    }
    void** handle() { return &master; }
};

TEST(GlobalMemoryFallback, SizeOfTheBlockAtTheMasterPointer) {
    GlobalBlock movable(GMEM_MOVEABLE, 60);
    GlobalBlock fixed(GMEM_FIXED, 33);
    ASSERT_NE(movable.master, nullptr);
    ASSERT_NE(movable.master, movable.global) << "a movable block's data lie apart from it";
    ASSERT_NE(fixed.master, nullptr);

    HANDLE privateHeap = HeapCreate(0, 0, 0);
    void* heapData = HeapAlloc(privateHeap, 0, 40);
    int onStack = 0;
    void* inside = static_cast<char*>(movable.master) + 8;
    void* blockItself = movable.global;
    void* nothing = nullptr;
    void* stack = &onStack;

    struct Case {
        const char* why;
        void** handle;
        int32_t size;
        int16_t error;
    };
    const Case cases[] = {
        {"movable block, found through its data", movable.handle(), 60, 0},
        {"fixed block", fixed.handle(), 33, 0},
        {"null handle", nullptr, 0, kErrNilHandle},
        {"null master pointer", &nothing, 0, kErrNilHandle},
        {"inside a block, not its start", &inside, 0, kErrNilHandle},
        {"the block's own handle rather than its data", &blockItself, 0, kErrNilHandle},
        {"memory of a heap of its own", &heapData, 0, kErrNilHandle},
        {"the stack", &stack, 0, kErrNilHandle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        tga::lastHandleError = 77;
        EXPECT_EQ(tga::QueryHandleSize(nullptr, c.handle), c.size);
        EXPECT_EQ(tga::lastHandleError, c.error);
    }
    HeapFree(privateHeap, 0, heapData);
    HeapDestroy(privateHeap);
}

// Without a size entry the host's handle data are global memory, so the plug-in's fallback runs
// against the real services.
TEST(GlobalMemoryFallback, HostHandlesWithoutSizeEntryAreGlobalBlocks) {
    tgahost::Host host(nullptr, {}, tgahost::HandleSuiteShape{false});
    void** handle = host.NewHandle(321);
    ASSERT_NE(handle, nullptr);
    HGLOBAL global = GlobalHandle(*handle);
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(GlobalSize(global), 321u);
    EXPECT_EQ(tga::QueryHandleSize(nullptr, handle), 321);
    host.DisposeHandle(handle);
    EXPECT_EQ(host.liveHandles(), 0u);
}

}  // namespace
