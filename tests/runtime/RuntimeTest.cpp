// The run-time pieces of our own (platform/msvc/runtime) where they can break: statics first
// used from several threads at once, thread_local objects, exceptions inside a DLL and across
// an exception pointer, allocation failure, the stack cookie, type names, and a DLL loaded and
// unloaded twice with its static destructors run. They are exercised inside runtime_probe.dll,
// which links them as the plug-in does, and in this program, which links them as tgahost does.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/runtime/RuntimeProbe.h"

namespace {

class Probe {
  public:
    Probe() : module_(LoadLibraryA(TGA_RUNTIME_PROBE_PATH)) {}
    ~Probe() { Unload(); }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    bool Loaded() const { return module_ != nullptr; }
    void Unload() {
        if (module_ != nullptr) FreeLibrary(module_);
        module_ = nullptr;
    }
    template <typename Function>
    Function* Get(const char* name) const {
        return reinterpret_cast<Function*>(GetProcAddress(module_, name));
    }

  private:
    HMODULE module_;
};

// Threads that wait for one another at a gate, then all call at once.
template <typename Work>
void AllAtOnce(int count, Work work) {
    std::atomic<int> waiting{count};
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&, i] {
            --waiting;
            while (waiting.load() > 0)
                std::this_thread::yield();
            work(i);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
}

TEST(RuntimeStatics, FirstUsedFromManyThreadsAtOnceIsConstructedOnce) {
    Probe probe;
    ASSERT_TRUE(probe.Loaded());
    auto* shared = probe.Get<ProbeSharedStaticFn>("ProbeSharedStatic");
    auto* constructions = probe.Get<ProbeStaticConstructionsFn>("ProbeStaticConstructions");
    ASSERT_TRUE(shared && constructions);
    constexpr int kThreads = 8;
    int seen[kThreads] = {};
    // The constructor sleeps, so the other threads arrive while it runs and must wait for it.
    AllAtOnce(kThreads, [&](int i) { seen[i] = shared(); });
    EXPECT_EQ(constructions(), 1);
    for (int number : seen)
        EXPECT_EQ(number, 1);
    EXPECT_EQ(shared(), 1);
}

TEST(RuntimeStatics, AnInitializerThatThrowsIsTriedAgain) {
    Probe probe;
    ASSERT_TRUE(probe.Loaded());
    auto* retried = probe.Get<ProbeRetriedStaticFn>("ProbeRetriedStatic");
    ASSERT_NE(retried, nullptr);
    EXPECT_EQ(retried(), 2);
    EXPECT_EQ(retried(), 2) << "held after the second attempt";
}

// Each thread has its own object, constructed on its first use and destroyed when it ends; a
// thread that was running before the DLL was loaded gets its object on demand too.
TEST(RuntimeThreadLocal, EachThreadHasItsOwnObjectConstructedAndDestroyed) {
    std::atomic<int> stage{0};
    Probe* shared = nullptr;
    int earlyCalls = 0;
    std::thread early([&] {
        while (stage.load() == 0)
            std::this_thread::yield();
        auto* local = shared->Get<ProbeThreadLocalFn>("ProbeThreadLocal");
        local();
        earlyCalls = local();
    });
    Probe probe;
    ASSERT_TRUE(probe.Loaded());
    shared = &probe;
    stage = 1;
    early.join();
    EXPECT_EQ(earlyCalls, 2);

    auto* local = probe.Get<ProbeThreadLocalFn>("ProbeThreadLocal");
    auto* counts = probe.Get<ProbeThreadCountsFn>("ProbeThreadCounts");
    ASSERT_TRUE(local && counts);
    int constructedBefore = 0, destroyedBefore = 0;
    counts(&constructedBefore, &destroyedBefore);
    EXPECT_EQ(destroyedBefore, 1) << "the early thread's object, when it ended";

    constexpr int kThreads = 6;
    int calls[kThreads] = {};
    AllAtOnce(kThreads, [&](int i) {
        for (int call = 0; call <= i; ++call)
            calls[i] = local();
    });
    for (int i = 0; i < kThreads; ++i)
        EXPECT_EQ(calls[i], i + 1) << "thread " << i;
    int constructed = 0, destroyed = 0;
    counts(&constructed, &destroyed);
    EXPECT_EQ(constructed - constructedBefore, kThreads);
    EXPECT_EQ(destroyed - destroyedBefore, kThreads);
}

TEST(RuntimeExceptions, ThrownAndCaughtInsideTheDll) {
    Probe probe;
    ASSERT_TRUE(probe.Loaded());
    auto* throwAndCatch = probe.Get<ProbeThrowAndCatchFn>("ProbeThrowAndCatch");
    ASSERT_NE(throwAndCatch, nullptr);
    EXPECT_STREQ(throwAndCatch(), "thrown in the DLL");
}

// An exception pointer made in the DLL is rethrown here and caught by its own type, another is
// rethrown in the DLL itself, and one made here is rethrown in the DLL and caught by its base.
// Each is rethrown once: Wine's C++ run time throws the object that the pointer holds, not a
// copy, and the end of the catch destroys it.
TEST(RuntimeExceptions, AcrossAnExceptionPointerBothWays) {
    Probe probe;
    ASSERT_TRUE(probe.Loaded());
    auto* capture = probe.Get<ProbeCaptureFn>("ProbeCapture");
    auto* rethrow = probe.Get<ProbeRethrowFn>("ProbeRethrow");
    ASSERT_TRUE(capture && rethrow);
    std::exception_ptr captured;
    capture(&captured);
    ASSERT_TRUE(captured);
    std::string caught;
    try {
        std::rethrow_exception(captured);
    } catch (const std::out_of_range& error) {
        caught = error.what();
    }
    EXPECT_EQ(caught, "captured in the DLL");

    std::exception_ptr again;
    capture(&again);
    EXPECT_STREQ(rethrow(&again), "captured in the DLL") << "made and rethrown in the DLL";

    std::exception_ptr ours = std::make_exception_ptr(std::invalid_argument("made here"));
    EXPECT_STREQ(rethrow(&ours), "made here");
}

// Where an allocation that must fail would go: the compiler may not leave out a store to it.
char* volatile sink = nullptr;

TEST(RuntimeAllocation, FailureThrowsCallsTheHandlerOrGivesNull) {
    Probe probe;
    ASSERT_TRUE(probe.Loaded());
    auto* failure = probe.Get<ProbeAllocationFailureFn>("ProbeAllocationFailure");
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure(), 1 | 2 | 4 | 8) << "inside the DLL";

    // The same in this program, whose allocation functions are its own copy.
    bool threw = false;
    try {
        volatile size_t huge = SIZE_MAX / 2;
        sink = new char[huge];
    } catch (const std::bad_alloc&) {
        threw = true;
    }
    EXPECT_TRUE(threw);
    // Over-aligned blocks come and go through their own functions.
    struct alignas(256) Wide {
        char bytes[256];
    };
    auto* wide = new Wide[3];
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 256, 0u);
    delete[] wide;
}

TEST(RuntimeStart, CookieAndTypeNames) {
    Probe probe;
    ASSERT_TRUE(probe.Loaded());
    auto* cookie = probe.Get<ProbeCookieFn>("ProbeCookie");
    auto* typeName = probe.Get<ProbeTypeNameFn>("ProbeTypeName");
    ASSERT_TRUE(cookie && typeName);
    // Not the default that the image starts with; the top 16 bits clear, as on this platform.
    EXPECT_NE(cookie(), 0x00002B992DDFA232u);
    EXPECT_NE(cookie(), 0u);
    EXPECT_EQ(cookie() >> 48, 0u);
    EXPECT_STREQ(typeName(), "struct ProbeShape");
    EXPECT_STREQ(typeid(std::out_of_range).name(), "class std::out_of_range");
}

std::vector<int> destroyedStatics;
void NoteDestroyed(int number) {
    destroyedStatics.push_back(number);
}

// Each load constructs the DLL's statics afresh and each unload destroys them, the local one
// (constructed last) first.
TEST(RuntimeModule, LoadedAndUnloadedTwiceWithItsStaticDestructorsRun) {
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        destroyedStatics.clear();
        Probe probe;
        ASSERT_TRUE(probe.Loaded());
        auto* watch = probe.Get<ProbeWatchFn>("ProbeWatch");
        auto* shared = probe.Get<ProbeSharedStaticFn>("ProbeSharedStatic");
        auto* constructions = probe.Get<ProbeStaticConstructionsFn>("ProbeStaticConstructions");
        ASSERT_TRUE(watch && shared && constructions);
        watch(&NoteDestroyed);
        EXPECT_EQ(constructions(), 0) << "a fresh load has not built its local static yet";
        EXPECT_EQ(shared(), 1);
        probe.Unload();
        EXPECT_EQ(destroyedStatics, (std::vector<int>{2, 1}));
        EXPECT_EQ(GetModuleHandleA("runtime_probe.dll"), nullptr);
    }
}

}  // namespace
