// The entry point and the selector table, through FilterMain of the loaded module.
#include <gtest/gtest.h>

#include "tests/support/LoadedPlugin.h"

namespace {

using tgahost::Host;
using tgahost::Instance;
namespace field = tgahost::field;
using tgatest::kErrBadParameters;
using tgatest::kErrMemFull;

// Sends selectors through the loaded module's entry point and checks the returned code together
// with what the call left in the host's parameter block. Each test gets its own host and instance;
// the instance's data slot keeps the plugin's block from one call to the next, so the first call
// of a test also creates it. Several tests arm a handle failure in the host or fill a field with a
// marker before calling. Teardown then checks that neither the host nor the instance has anything
// left over.
class Dispatch : public ::testing::Test {
  protected:
    Host host{tgatest::LoadedPlugin().entry()};
    Instance instance;

    void TearDown() override { tgatest::ExpectNothingLeft(host, instance); }
};

// The selectors that the dispatcher answers itself; the others belong to the read, options
// and write handlers.
struct SelectorCase {
    int16_t selector;
    int16_t plain;          // result with a sound info record or none
    int16_t sizeTestFails;  // result when the info record had to be replaced and could not be
};
const SelectorCase kSelectors[] = {
    {0, 0, kErrMemFull},
    {1, 0, kErrMemFull},
    {5, 0, kErrMemFull},
    {7, 0, kErrMemFull},
    {8, 0, kErrMemFull},
    {9, 0, kErrMemFull},
    {10, 0, kErrMemFull},
    {11, 0, kErrMemFull},
    {12, 0, kErrMemFull},
    {13, 0, kErrMemFull},
    {17, kErrBadParameters, kErrBadParameters},
    {20, kErrBadParameters, kErrBadParameters},
    {23, kErrBadParameters, kErrBadParameters},
    {24, 0, kErrMemFull},
    {25, 0, 0},
    {26, kErrBadParameters, kErrBadParameters},
    {-1, kErrBadParameters, kErrBadParameters},
    {INT16_MIN, kErrBadParameters, kErrBadParameters},
};

TEST_F(Dispatch, SelectorTable) {
    // One instance runs through the whole table, so rejected selectors must not spoil the calls
    // that follow them.
    for (const SelectorCase& c : kSelectors) {
        SCOPED_TRACE(c.selector);
        EXPECT_EQ(host.Call(instance, c.selector), c.plain);
    }
}

TEST_F(Dispatch, FailedSizeTestIsReportedUnlessTheHandlerOverwritesIt) {
    // Without this call the failure armed below would hit the creation of the block on the first
    // pass, not the replacement of the info record.
    host.Call(instance, 0);  // the instance's block exists from here on
    for (const SelectorCase& c : kSelectors) {
        SCOPED_TRACE(c.selector);
        // A 55-byte record does not have the current size, so the size test has to replace it and
        // needs a new handle.
        host.block().SetPointer(field::optionsHandle, host.NewHandle(55));
        host.FailNewHandleAt(1);
        EXPECT_EQ(host.Call(instance, c.selector), c.sizeTestFails);
        // Selector 25 skips the size test and leaves the handle in place, so the test disposes of
        // it. For the others the field must be null, even where the handler's own code hides the
        // failure.
        if (c.selector == 25) {
            host.DisposeHandle(host.block().GetPointer<void*>(field::optionsHandle));
        } else {
            EXPECT_EQ(host.block().GetPointer<void*>(field::optionsHandle), nullptr);
        }
        host.block().SetPointer(field::optionsHandle, nullptr);
        // Selector 25 asks for no handle, so its armed failure would otherwise stay pending after
        // this pass.
        host.FailNewHandleAt(0);
    }
}

TEST_F(Dispatch, BlockIsCreatedOnceOnTheFirstCallWhateverTheSelector) {
    void** options = host.NewHandle(55);
    host.block().SetPointer(field::optionsHandle, options);
    int before = host.newHandleCalls;
    EXPECT_EQ(host.Call(instance, 25), 0);
    EXPECT_NE(instance.dataSlot, 0);
    EXPECT_EQ(host.newHandleCalls, before + 1) << "the block, and no info record";
    EXPECT_EQ(host.block().GetPointer<void*>(field::optionsHandle), options);
    EXPECT_EQ(host.HandleSize(options), 55);

    intptr_t slot = instance.dataSlot;
    host.Call(instance, 0);  // replaces the 55-byte record
    host.Call(instance, 0);
    EXPECT_EQ(instance.dataSlot, slot);
    // One handle for the block and one for the fresh record; the second call with selector 0 finds
    // a current record and adds none.
    EXPECT_EQ(host.newHandleCalls, before + 2);
}

TEST_F(Dispatch, FailedBlockCreationLeavesTheSlotNullAndIsRetried) {
    host.FailNewHandleAt(1);
    EXPECT_EQ(host.Call(instance, 10), kErrMemFull);
    EXPECT_EQ(instance.dataSlot, 0);
    EXPECT_EQ(host.block().Get(field::maxBytesNeeded), 0u) << "no handler ran";

    // 2 rows by 3 columns at 4 bytes a pixel make the 24 bytes expected below, which shows that
    // the handler ran this time.
    host.block().Set(field::rows, 2);
    host.block().Set(field::columns, 3);
    EXPECT_EQ(host.Call(instance, 10), 0);
    EXPECT_NE(instance.dataSlot, 0);
    EXPECT_EQ(host.block().Get(field::maxBytesNeeded), 24u);
}

TEST_F(Dispatch, PrepareSelectorsClearTheBufferSpace) {
    for (int16_t selector : {1, 5}) {
        SCOPED_TRACE(selector);
        host.block().Set(field::bufferSpace, 12345);
        EXPECT_EQ(host.Call(instance, selector), 0);
        EXPECT_EQ(host.block().Get(field::bufferSpace), 0u);
    }
}

TEST_F(Dispatch, OptionsStartRejectsModesOutsideOneToThree) {
    for (uint16_t mode : {0, 4, 0xFFFF}) {
        SCOPED_TRACE(mode);
        host.block().Set(field::colorMode, mode);
        // Any non-null address will do: the rejected call must still clear the field.
        host.block().SetPointer(field::pixels, &host);
        EXPECT_EQ(host.Call(instance, 6), kErrBadParameters);
        EXPECT_EQ(host.block().Get(field::pixels), 0u);
    }
}

TEST_F(Dispatch, EstimatePrepareQuartersTheBufferSpace) {
    struct Case {
        int32_t space, quarter;
    };
    // The division rounds toward zero: -7 gives -1, where an arithmetic shift right by two would
    // give -2.
    for (Case c : {Case{7, 1}, Case{-7, -1}, Case{8, 2}, Case{0, 0}, Case{INT32_MIN, -536870912}}) {
        SCOPED_TRACE(c.space);
        host.block().Set(field::bufferSpace, uint32_t(c.space));
        EXPECT_EQ(host.Call(instance, 9), 0);
        EXPECT_EQ(host.block().GetSigned(field::bufferSpace), c.quarter);
    }
}

TEST_F(Dispatch, EstimateStartNeedsFourBytesAPixel) {
    struct Case {
        const char* why;
        int16_t rows, columns;
        int32_t bytes;
    };
    // 32767 x 16384 x 4 is 2147418112, just under the signed 32-bit limit of 2147483647. Another
    // column adds 131068 and passes it, so the result is held at 0x7FFFFFFF.
    const Case cases[] = {
        {"640 x 480", 480, 640, 1228800},
        {"empty image", 0, 640, 0},
        {"largest product that fits", 32767, 16384, 2147418112},
        {"one column more no longer fits", 32767, 16385, 0x7FFFFFFF},
        // The product's low 32 bits would read as -694,967,296.
        {"30000 x 30000 does not fit", 30000, 30000, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        host.block().Set(field::rows, uint16_t(c.rows));
        host.block().Set(field::columns, uint16_t(c.columns));
        // Starting from 1 makes the empty image's 0 a value that the handler must have written.
        host.block().Set(field::minBytesNeeded, 1);
        host.block().Set(field::maxBytesNeeded, 1);
        EXPECT_EQ(host.Call(instance, 10), 0);
        EXPECT_EQ(host.block().GetSigned(field::minBytesNeeded), c.bytes);
        EXPECT_EQ(host.block().GetSigned(field::maxBytesNeeded), c.bytes);
    }
}

}  // namespace
