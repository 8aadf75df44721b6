// The info record in the host's options handle: creation, the size test and migration that run
// before every selector, and the save options read from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "plugin/format/tga/read/InfoRecord.h"
#include "tests/support/LoadedPlugin.h"

namespace {

using tgahost::Host;
using tgahost::Instance;
namespace field = tgahost::field;
using Bytes = std::vector<uint8_t>;

Bytes FreshRecord() {
    Bytes bytes(54, 0);
    bytes[47] = 24;
    bytes[48] = 'V', bytes[49] = 'o', bytes[50] = 'p', bytes[51] = 't';
    return bytes;
}

class InfoRecord : public ::testing::TestWithParam<bool> {
  protected:
    // The parameter: whether the handle suite offers its size entry, or the size comes from the
    // system's movable memory.
    Host host{tgatest::LoadedPlugin().entry(), {}, tgahost::HandleSuiteShape{GetParam()}};
    Instance instance;

    void** options() { return host.block().GetPointer<void*>(field::optionsHandle); }
    void SetOptions(void** handle) { host.block().SetPointer(field::optionsHandle, handle); }

    void SetUp() override { host.Call(instance, 25); }
    void TearDown() override {
        host.Release(instance);
        if (options()) host.DisposeHandle(options());
        EXPECT_EQ(host.liveHandles(), 0u);
        EXPECT_TRUE(host.violations().empty());
    }
};

TEST_P(InfoRecord, HandlesOfAnyOtherSizeAreReplacedByAFreshRecord) {
    for (int size : {0, 1, 53, 55, 59, 61, 200}) {
        SCOPED_TRACE(size);
        void** old = host.NewHandle(size);
        SetOptions(old);
        size_t live = host.liveHandles();
        EXPECT_EQ(host.Call(instance, 0), 0);
        ASSERT_NE(options(), nullptr);
        EXPECT_EQ(tgatest::HandleBytes(host, options()), FreshRecord());
        EXPECT_EQ(host.liveHandles(), live) << "the old handle was disposed of";
        host.DisposeHandle(options());
        SetOptions(nullptr);
    }
}

TEST_P(InfoRecord, CurrentRecordIsKept) {
    Bytes stored(54);
    for (size_t i = 0; i < stored.size(); ++i)
        stored[i] = uint8_t(i * 7 + 1);
    void** handle = tgatest::HandleWith(host, stored);
    SetOptions(handle);
    EXPECT_EQ(host.Call(instance, 0), 0);
    EXPECT_EQ(options(), handle);
    EXPECT_EQ(tgatest::HandleBytes(host, handle), stored);
}

TEST_P(InfoRecord, SelectorQueryLeavesTheHandleUntouched) {
    void** handle = tgatest::HandleWith(host, Bytes(55, 9));
    SetOptions(handle);
    EXPECT_EQ(host.Call(instance, 25), 0);
    EXPECT_EQ(options(), handle);
    EXPECT_EQ(tgatest::HandleBytes(host, handle), Bytes(55, 9));
}

Bytes OldRecord() {
    Bytes old(60, 0xEE);  // reserved bytes hold garbage that must not travel
    for (int i = 0; i < 28; ++i)
        old[i] = uint8_t(i + 1);  // the seven 4-byte fields
    old[28] = 0x1D;               // imageIdLength
    for (int i = 32; i < 48; ++i)
        old[i] = uint8_t(i + 1);                                 // the four byte counts
    old[48] = 1;                                                 // optionsChosen
    old[49] = 32;                                                // bitsPerPixel
    old[52] = 'X', old[53] = 'Y', old[54] = 'Z', old[55] = 'W';  // copied as stored
    old[56] = 1;                                                 // rleCompression
    return old;
}

TEST_P(InfoRecord, SixtyByteRecordIsMigrated) {
    size_t live = host.liveHandles();
    SetOptions(tgatest::HandleWith(host, OldRecord()));
    EXPECT_EQ(host.Call(instance, 0), 0);

    Bytes expected(54, 0);
    for (int i = 0; i < 28; ++i)
        expected[i] = uint8_t(i + 1);
    expected[28] = 0x1D;
    for (int i = 0; i < 16; ++i)
        expected[30 + i] = uint8_t(33 + i);
    expected[46] = 1;
    expected[47] = 32;
    expected[48] = 'X', expected[49] = 'Y', expected[50] = 'Z', expected[51] = 'W';
    expected[52] = 1;
    EXPECT_EQ(tgatest::HandleBytes(host, options()), expected);
    EXPECT_EQ(host.liveHandles(), live + 1) << "the 60-byte handle was disposed of";
}

// The handler that follows would take the 60-byte record for a current one and write into it,
// so a migration without a new record drops the old one and leaves the field empty.
TEST_P(InfoRecord, FailedMigrationLeavesNoRecord) {
    size_t live = host.liveHandles();
    SetOptions(tgatest::HandleWith(host, OldRecord()));
    host.FailNewHandleAt(1);
    EXPECT_EQ(host.Call(instance, 0), tgatest::kErrMemFull);
    EXPECT_EQ(options(), nullptr);
    EXPECT_EQ(host.liveHandles(), live) << "the 60-byte handle was disposed of";
    EXPECT_TRUE(host.violations().empty());
}

INSTANTIATE_TEST_SUITE_P(HandleSize, InfoRecord, ::testing::Bool(), [](const auto& info) {
    return info.param ? "SizeEntry" : "MovableMemory";
});

// On a host whose handle suite has no size entry, and whose handles the system's movable
// memory does not know, no handle's size can be found. A record signed "Vopt" is then taken as
// a current one, so that the user's choice survives to the save; any other is replaced.
TEST(InfoRecordOfUnknownSize, KeptWhenSignedAsOurs) {
    Bytes chosen = FreshRecord();
    chosen[46] = 1;   // optionsChosen
    chosen[47] = 32;  // bitsPerPixel
    chosen[52] = 1;   // rleCompression
    Bytes foreign = chosen;
    foreign[48] = 'X';
    Bytes old = OldRecord();
    std::copy_n("Vopt", 4, old.begin() + 52);  // signed where the 60-byte layout keeps it
    struct Case {
        const char* why;
        Bytes stored;
        bool kept;
    };
    const Case cases[] = {
        {"signed Vopt: kept as it stands", chosen, true},
        {"another signature: replaced by a fresh record", foreign, false},
        {"a 60-byte record is not signed at offset 48: replaced", old, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Host host{tgatest::LoadedPlugin().entry()};
        // no size entry
        std::memset(host.handleSuiteBytes() + tgahost::handle_suite::kHandleSize, 0, 8);
        Instance instance;
        void** handle = tgatest::HandleWith(host, c.stored);
        host.block().SetPointer(field::optionsHandle, handle);
        const int made = host.newHandleCalls;
        EXPECT_EQ(host.Call(instance, 0), 0);
        EXPECT_EQ(host.Call(instance, 0), 0) << "and again before the next selector";
        void** after = host.block().GetPointer<void*>(field::optionsHandle);
        ASSERT_NE(after, nullptr);
        // The instance's block, and a fresh record once when the stored one is replaced: the
        // fresh one is signed, so the second call keeps it.
        EXPECT_EQ(host.newHandleCalls - made, c.kept ? 1 : 2);
        EXPECT_EQ(tgatest::HandleBytes(host, after), c.kept ? c.stored : FreshRecord());
        tgatest::ExpectNothingLeft(host, instance);
    }
}

TEST(SaveOptions, DepthAndCompressionFromTheRecord) {
    struct Case {
        const char* why;
        uint8_t bits;
        uint8_t rle;
        const char* signature;
        uint32_t channels;
        uint8_t expectRle;
    };
    const Case cases[] = {
        {"16 bits save as 3 channels", 16, 1, "Vopt", 3, 1},
        {"24 bits", 24, 0, "Vopt", 3, 0},
        {"8 bits", 8, 0, "Vopt", 4, 0},
        {"32 bits", 32, 1, "Vopt", 4, 1},
        {"0 bits", 0, 0, "Vopt", 4, 0},
        {"a foreign signature gives the defaults", 24, 1, "topV", 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Bytes bytes = FreshRecord();
        bytes[47] = c.bits;
        bytes[52] = c.rle;
        std::copy(c.signature, c.signature + 4, bytes.begin() + 48);
        void* data = bytes.data();
        tga::HostFormatRecord record{};
        record.optionsHandle = &data;
        tga::SaveOptions options = tga::GetSaveOptions(&record);
        EXPECT_EQ(options.channels, c.channels);
        EXPECT_EQ(options.rle, c.expectRle);
        EXPECT_EQ(bytes[52], c.rle) << "the record is left unchanged";
    }
    tga::HostFormatRecord record{};
    tga::SaveOptions none = tga::GetSaveOptions(&record);
    EXPECT_EQ(none.channels, 4u) << "no options handle";
    EXPECT_EQ(none.rle, 0);
}

}  // namespace
