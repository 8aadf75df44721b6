// The buffer wrappers' suite test and the handle-size fallback, on suites that our host builds.
#include <gtest/gtest.h>

#include "platform/os/MovableMemory.h"
#include "plugin/format/tga/host/Buffers.h"
#include "plugin/format/tga/host/HostSuites.h"
#include "tests/support/LoadedPlugin.h"

namespace {

using tgahost::BufferSuiteShape;
using tgahost::Host;

// Calls the buffer wrappers and the handle-size query directly, with no plugin module involved:
// the hosts here get a null entry point. A host is built with a chosen suite shape, its raw suite
// bytes are viewed through the plugin's own struct types, and the wrappers run on that view. The
// results are then checked against the host's call counters, live-buffer count and recorded
// violations. The views point into the host, so they are used only while it lives.
const tga::HostBufferSuite* SuiteOf(Host& host) {
    return reinterpret_cast<const tga::HostBufferSuite*>(host.bufferSuiteBytes());
}

const tga::HostHandleSuite* HandleSuiteOf(Host& host) {
    return reinterpret_cast<const tga::HostHandleSuite*>(host.handleSuiteBytes());
}

TEST(BufferSuite, UnusableSuitesFailEveryWrapper) {
    struct Case {
        const char* why;
        BufferSuiteShape shape;
    };
    // Each shape is version, procedure count and the slot to null, with -1 for none. Slot 5 is
    // absent because a null there does not make the suite unusable, as the next test shows.
    const Case cases[] = {
        {"version 1", {1, 8, -1}},  {"version 3", {3, 8, -1}},  {"7 procedures", {2, 7, -1}},
        {"slot 0 null", {2, 8, 0}}, {"slot 1 null", {2, 8, 1}}, {"slot 2 null", {2, 8, 2}},
        {"slot 3 null", {2, 8, 3}}, {"slot 4 null", {2, 8, 4}}, {"slot 6 null", {2, 8, 6}},
        {"slot 7 null", {2, 8, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Host host(nullptr, c.shape);
        // A non-null marker, so that the null found afterwards proves the failed allocation wrote
        // the id.
        auto id = reinterpret_cast<tga::HostBufferId>(0x1234);
        EXPECT_EQ(tga::AllocateBuffer(SuiteOf(host), 100, &id), tgatest::kErrMemFull);
        EXPECT_EQ(id, nullptr);
        EXPECT_EQ(tga::LockBuffer(SuiteOf(host), id, 1), nullptr);
        tga::FreeBuffer(SuiteOf(host), id);
        // Wrappers must turn an unusable suite away before calling any of its procedures, even
        // those whose slots are filled.
        EXPECT_EQ(host.allocateCalls + host.lockCalls + host.freeCalls, 0);
    }
    auto id = reinterpret_cast<tga::HostBufferId>(0x1234);
    EXPECT_EQ(tga::AllocateBuffer(nullptr, 100, &id), tgatest::kErrMemFull) << "null suite";
    EXPECT_EQ(id, nullptr);
}

TEST(BufferSuite, UsableSuiteAllocatesLocksAndFrees) {
    for (int nullSlot : {-1, 5}) {
        SCOPED_TRACE(nullSlot == 5 ? "slot 5 null is still usable" : "complete suite");
        Host host(nullptr, BufferSuiteShape{2, 8, nullSlot});
        tga::HostBufferId id = nullptr;
        ASSERT_EQ(tga::AllocateBuffer(SuiteOf(host), 4096, &id), 0);
        ASSERT_NE(id, nullptr);
        auto* data = static_cast<uint8_t*>(tga::LockBuffer(SuiteOf(host), id, 1));
        ASSERT_NE(data, nullptr);
        // Touches the last of the 4096 bytes, so a block shorter than the request would be overrun
        // here.
        data[4095] = 1;
        tga::FreeBuffer(SuiteOf(host), id);
        EXPECT_EQ(host.liveBuffers(), 0u);
        EXPECT_TRUE(host.violations().empty());
    }
}

TEST(BufferSuite, HostAllocateFailureIsPassedOn) {
    Host host(nullptr);
    // The host's own code has to come back unchanged, unlike the kErrMemFull that an unusable
    // suite gives.
    host.FailAllocateAt(1, -4321);
    auto id = reinterpret_cast<tga::HostBufferId>(0x1234);
    EXPECT_EQ(tga::AllocateBuffer(SuiteOf(host), 16, &id), -4321);
    EXPECT_EQ(id, nullptr);
}

TEST(QueryHandleSize, AsksTheSuiteWhenItHasASizeEntry) {
    Host host(nullptr);
    void** handle = host.NewHandle(77);
    tga::lastHandleError = 5;
    EXPECT_EQ(tga::QueryHandleSize(HandleSuiteOf(host), handle), 77);
    EXPECT_EQ(tga::lastHandleError, 5) << "only the fallback writes lastHandleError";
    host.DisposeHandle(handle);
}

TEST(QueryHandleSize, FallsBackToTheSystemsMovableMemory) {
    Host host(nullptr, {}, tgahost::HandleSuiteShape{false});
    void** movable = host.NewHandle(60);
    void* plain = new char[8];
    // Read as a handle, the address of this local yields the heap pointer stored in it.
    void* foreign = &plain;  // a master pointer that is not the start of a movable block
    void* inside = static_cast<char*>(*movable) + 1;
    void* insideMaster = inside;

    struct Case {
        const char* why;
        const tga::HostHandleSuite* suite;
        void** handle;
        int32_t size;
        int16_t error;
    };
    const Case cases[] = {
        {"movable block, suite without size entry", HandleSuiteOf(host), movable, 60, 0},
        {"movable block, null suite", nullptr, movable, 60, 0},
        {"null handle", HandleSuiteOf(host), nullptr, 0, tgatest::kErrNilHandle},
        {"heap pointer", HandleSuiteOf(host), static_cast<void**>(foreign), 0,
         tgatest::kErrNilHandle},
        {"inside a block, not its start", nullptr, &insideMaster, 0, tgatest::kErrNilHandle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A stale marker: the fallback has to write 0 on success as well, not just a code on
        // failure.
        tga::lastHandleError = 77;
        EXPECT_EQ(tga::QueryHandleSize(c.suite, c.handle), c.size);
        EXPECT_EQ(tga::lastHandleError, c.error);
    }
    // Freed only after the loop, since the "heap pointer" case still leads to this memory.
    delete[] static_cast<char*>(plain);
    host.DisposeHandle(movable);
}

}  // namespace
