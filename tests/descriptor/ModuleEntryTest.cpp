// The loader's notifications keep the module's instance handle: attach stores it, detach
// clears it, thread notifications leave it.
#include <gtest/gtest.h>

#include "plugin/format/tga/ModuleEntry.h"

namespace {

using tga::GetModuleInstance;
using tga::ModuleEntry;

// Sends ModuleEntry one fixed sequence of notifications and compares GetModuleInstance after each,
// so an expected value depends on the steps before it and the rows must keep their order.
TEST(ModuleEntry, AttachStoresDetachClearsThreadsLeaveIt) {
    int image = 0;
    const void* module = &image;
    // A second non-null address that differs from `module`. A thread notification that stored its
    // argument would therefore show up as `other` instead of passing unnoticed.
    const void* other = &module;
    struct Step {
        const char* reason;
        const void* instance;
        uint32_t notification;
        const void* expected;
    } steps[] = {
        {"thread attach before process attach", module, tga::kThreadAttach, nullptr},
        {"process attach", module, tga::kProcessAttach, module},
        {"thread attach", other, tga::kThreadAttach, module},
        {"thread detach", other, tga::kThreadDetach, module},
        {"an unknown notification", other, 7, module},
        {"process detach", module, tga::kProcessDetach, nullptr},
        {"thread detach after process detach", module, tga::kThreadDetach, nullptr},
    };
    // Holds only while nothing else in this process has attached an instance before this test.
    EXPECT_EQ(GetModuleInstance(), nullptr) << "before any notification";
    for (const Step& step : steps) {
        SCOPED_TRACE(step.reason);
        EXPECT_TRUE(ModuleEntry(step.instance, step.notification, nullptr));
        EXPECT_EQ(GetModuleInstance(), step.expected);
    }
}

}  // namespace
