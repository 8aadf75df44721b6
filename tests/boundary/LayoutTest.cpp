// The parameter block by its byte offsets: each selector reads and writes exactly the bytes of
// its fields, and nothing between them.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "tests/support/LoadedPlugin.h"

namespace {

using tgahost::Field;
using tgahost::Host;
using tgahost::Instance;
namespace field = tgahost::field;

class Layout : public ::testing::Test {
  protected:
    Host host{tgatest::LoadedPlugin().entry()};
    Instance instance;

    // Every byte that the host has not set for a reason gets a pattern, so that a field read or
    // written at a wrong offset shows.
    void SetUp() override {
        tgahost::ParamBlock original = host.block();
        uint8_t* bytes = host.block().data();
        for (uint32_t i = 0; i < tgahost::kParamBlockSize; ++i)
            bytes[i] = uint8_t(i * 31 + 7);
        for (Field f :
             {field::testAbort, field::showProgress, field::requestArea, field::hostCallback,
              field::bufferSuite, field::handleSuite, field::basicSuite}) {
            host.block().Set(f, original.Get(f));
        }
        host.block().SetPointer(field::optionsHandle, nullptr);
        basic_ = host.block().Get(field::basicSuite);
    }
    void TearDown() override {
        host.Release(instance);
        EXPECT_EQ(host.liveHandles(), 0u);
    }

    // Calls the selector and returns the offsets of the bytes it changed.
    std::set<uint32_t> ChangedBy(int16_t selector) {
        tgahost::ParamBlock before = host.block();
        EXPECT_EQ(host.Call(instance, selector), 0);
        std::set<uint32_t> changed;
        for (uint32_t i = 0; i < tgahost::kParamBlockSize; ++i) {
            if (before.data()[i] != host.block().data()[i]) changed.insert(i);
        }
        return changed;
    }

    // Calls the selector and checks that every byte it changed lies inside one of the fields.
    void ExpectChangesWithin(int16_t selector, std::initializer_list<Field> fields) {
        for (uint32_t offset : ChangedBy(selector)) {
            bool inside = false;
            for (const Field& f : fields)
                inside |= offset >= f.offset && offset < f.offset + f.width;
            EXPECT_TRUE(inside) << "selector " << selector << " changed byte " << offset;
        }
    }

    uint64_t basic_ = 0;
};

TEST_F(Layout, NothingSelectorsChangeNothing) {
    EXPECT_TRUE(ChangedBy(0).empty());
    EXPECT_EQ(host.newHandleCalls, 1) << "the block came from the suite at 1052";
    EXPECT_TRUE(ChangedBy(25).empty());
    EXPECT_EQ(host.block().Get(field::basicSuite), basic_) << "basicSuite at 1124 untouched";
}

TEST_F(Layout, ReadFinishClearsThePixelsAt852) {
    host.block().SetPointer(field::pixels, &host);
    ExpectChangesWithin(4, {field::pixels});
    EXPECT_EQ(host.block().Get(field::pixels), 0u);
}

TEST_F(Layout, PrepareClearsTheBufferSpaceAt20) {
    host.block().Set(field::bufferSpace, 0x01020304);
    ExpectChangesWithin(1, {field::bufferSpace});
    EXPECT_EQ(host.block().Get(field::bufferSpace), 0u);
}

TEST_F(Layout, EstimatesReadRowsAndColumnsAndWriteTheirFields) {
    host.block().Set(field::rows, 480);
    host.block().Set(field::columns, 640);
    host.block().Set(field::bufferSpace, 4000);
    ExpectChangesWithin(9, {field::bufferSpace});
    EXPECT_EQ(host.block().Get(field::bufferSpace), 1000u);
    ExpectChangesWithin(10, {field::minBytesNeeded, field::maxBytesNeeded});
    EXPECT_EQ(host.block().Get(field::minBytesNeeded), 1228800u);
    EXPECT_EQ(host.block().Get(field::maxBytesNeeded), 1228800u);
}

TEST_F(Layout, OptionsStartReadsTheModeAt64) {
    host.block().Set(field::colorMode, 7);
    host.block().SetPointer(field::pixels, &host);
    tgahost::ParamBlock before = host.block();
    EXPECT_EQ(host.Call(instance, 6), tgatest::kErrBadParameters);
    EXPECT_EQ(host.block().Get(field::pixels), 0u);
    host.block().SetPointer(field::pixels, before.GetPointer<void>(field::pixels));
    EXPECT_EQ(std::memcmp(before.data(), host.block().data(), tgahost::kParamBlockSize), 0);
}

}  // namespace
