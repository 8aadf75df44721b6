// Options-start through the loaded module: the preset, the dialog in the host's UI suite, the
// choice in the info record, the host callback, and every way the dialog can fail.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/kry/ReportException.h"
#include "platform/kry/ThrowError.h"
#include "platform/kry/UI_Controls.h"
#include "tests/support/LoadedPlugin.h"
#include "tests/support/TempFile.h"
#include "tgahost/kit/Read.h"
#include "tgahost/kit/Suppliers.h"
#include "tgahost/kit/TgaFile.h"
#include "tgahost/kit/UiSuite.h"
#include "tgahost/kit/Write.h"

namespace {

using tgahost::Host;
using tgahost::Instance;
using tgahost::ScriptedChoice;
using tgahost::ScriptedSupplier;
namespace field = tgahost::field;
using tgatest::kErrBadParameters;
using tgatest::kErrUserCanceled;

// Cases that put this value in hostSignature expect two differences from a host with signature 0:
// the channel count does not change the stored depth before the dialog, and a host callback, if
// there is one, is told the confirmed depth.
constexpr uint32_t kZvkc = tgahost::Code("ZVKC");

using tgahost::info_record::kBitsPerPixel;
using tgahost::info_record::kOptionsChosen;
using tgahost::info_record::kRleCompression;
using tgahost::info_record::kSignature;

// The bytes of an info record that these tests set and expect. The defaults let Record{24, 0}
// stand for a signed record whose options nobody has confirmed yet; a third value of 1 marks a
// confirmed choice.
struct Record {
    uint8_t bits;
    uint8_t rle;
    uint8_t chosen = 0;
    bool ours = true;  // signed "Vopt"
};

// Lays a Record out as the whole info record, with zero in each byte that has no field here. Tests
// compare the full vector with what the module left, so a write to an unexpected byte fails them
// too.
std::vector<uint8_t> RecordBytes(const Record& r) {
    std::vector<uint8_t> bytes(tgahost::info_record::kSize, 0);
    bytes[kBitsPerPixel] = r.bits;
    bytes[kRleCompression] = r.rle;
    bytes[kOptionsChosen] = r.chosen;
    const char* signature = r.ours ? "Vopt" : "Vopx";
    // Copies four characters and leaves out the terminating zero. "Vopx" differs from "Vopt" in
    // the last letter alone, so a comparison of the signature that stops early would take a
    // foreign record for the module's own.
    std::copy(signature, signature + 4, bytes.begin() + kSignature);
    return bytes;
}

// A host for one options run, with its UI suite; checks afterwards that nothing was left.
struct OptionsHost {
    Host host{tgatest::LoadedPlugin().entry()};
    Instance instance;
    std::vector<uint64_t> callbackValues;

    OptionsHost(uint32_t signature, bool callback, std::optional<Record> record) {
        host.block().Set(field::hostSignature, signature);
        if (callback) {
            // The callback holds this pointer, so an OptionsHost has to stay where it was
            // constructed: a copied or moved one would still add to the values of the first. The
            // value is read during the call and kept in order of arrival.
            host.hostCallback = [this](int32_t request, uint64_t* value) {
                EXPECT_EQ(request, 1);
                callbackValues.push_back(*value);
            };
        }
        host.InstallProcedures();
        // Without a record the handle field is not set here, which is how a case asks the module
        // to make a fresh record itself.
        if (record)
            host.block().SetPointer(field::optionsHandle,
                                    tgatest::HandleWith(host, RecordBytes(*record)));
    }
    // The order matters: the instance is released first, then the record's handle is disposed of
    // for the host, and only then are live handles counted. Counting earlier would report the
    // record itself as left over. The checks run at the end of each case, while its SCOPED_TRACE
    // still names it.
    ~OptionsHost() {
        host.Release(instance);
        if (auto options = host.block().GetPointer<void*>(field::optionsHandle))
            host.DisposeHandle(options);
        EXPECT_EQ(host.liveHandles(), 0u);
        EXPECT_TRUE(host.violations().empty());
    }
    // Reads the handle from the block anew, since the module may have put one there during the
    // run. An empty vector means that there is no record, which differs from a record full of
    // zeros.
    std::vector<uint8_t> RecordAfter() {
        auto options = host.block().GetPointer<void*>(field::optionsHandle);
        return options ? tgatest::HandleBytes(host, options) : std::vector<uint8_t>{};
    }
};

// One row of the table: what the host offers, then what must come of it. The defaults describe an
// RGB image of 3 channels on a host with signature 0, where the suite is obtained once and given
// back once, so a row names only what differs. Designated initializers must follow the order of
// declaration, so a new field's place matters to the rows.
struct DriverCase {
    const char* reason;
    uint16_t colorMode = tgahost::kColorModeRgb;
    uint16_t channels = 3;
    uint32_t signature = 0;
    bool callback = false;
    std::optional<Record> record = {};
    std::vector<ScriptedChoice> clicks = {};
    bool confirm = true;
    int32_t obtainResult = 0;
    bool obtainGivesNull = false;
    int32_t supplierResult = 0;
    int32_t parentResult = 0;
    // Expected:
    int16_t result = 0;
    // Also decides how many dialog runs are expected: one when set, none when null. The expected
    // state of the checkbox below is looked at only when this is set.
    const char* openedOn =
        nullptr;  // the radio button selected when the dialog opened; null: no dialog
    bool tickedAtOpen = false;
    // When empty, the test requires that the block has no record at all after the run, as for
    // colour mode 0 with no record to begin with.
    std::optional<Record> after = {};  // the record afterwards; empty: none
    int obtains = 1;
    int relinquishes = 1;
    std::vector<uint64_t> callbackValues = {};
};

// The default depth is written before the dialog opens, so cancelling does not undo it: with
// signature 0 and 3 channels, a stored 32 becomes 24 and stays 24 after a cancel, while the RLE
// and chosen bytes keep their values. On a ZVKC host the stored depth picks the button instead, 16
// opening on 24 and 8 on 32, and a cancel leaves the record as it was.
const DriverCase kCases[] = {
    {.reason =
         "3 planes, no record yet: a fresh one, the dialog on 24 and clear, confirmed as preset",
     .openedOn = "24 bits/pixel",
     .after = Record{24, 0, 1}},
    {.reason = "4 planes on another host holding 24: the default becomes 32",
     .channels = 4,
     .record = Record{24, 0},
     .openedOn = "32 bits/pixel",
     .after = Record{32, 0, 1}},
    {.reason = "RLE flag 1 ticks the box",
     .record = Record{24, 1},
     .openedOn = "24 bits/pixel",
     .tickedAtOpen = true,
     .after = Record{24, 1, 1}},
    {.reason = "confirming 24 with the box ticked",
     .channels = 4,
     .record = Record{32, 0},
     .clicks = {{"24 bits/pixel"}, {"RLE Compression", true}},
     .openedOn = "32 bits/pixel",
     .after = Record{24, 1, 1}},
    {.reason = "confirming 32 with the box cleared",
     .record = Record{24, 1},
     .clicks = {{"32 bits/pixel"}, {"rle", false}},
     .openedOn = "24 bits/pixel",
     .tickedAtOpen = true,
     .after = Record{32, 0, 1}},
    {.reason = "ZVKC host: no default, opens on the stored 16 as 24",
     .channels = 4,
     .signature = kZvkc,
     .record = Record{16, 0},
     .openedOn = "24 bits/pixel",
     .after = Record{24, 0, 1}},
    {.reason = "ZVKC host: a stored 8 opens on 32",
     .signature = kZvkc,
     .record = Record{8, 0},
     .openedOn = "32 bits/pixel",
     .after = Record{32, 0, 1}},
    {.reason = "ZVKC host: a record not signed as ours opens on 32, box clear",
     .signature = kZvkc,
     .record = Record{24, 1, 0, false},
     .openedOn = "32 bits/pixel",
     .after = Record{32, 0, 1, false}},
    {.reason = "ZVKC host with a callback is told 32 after confirming",
     .signature = kZvkc,
     .callback = true,
     .record = Record{24, 0},
     .clicks = {{"32 bits/pixel"}},
     .openedOn = "24 bits/pixel",
     .after = Record{32, 0, 1},
     .callbackValues = {32}},
    {.reason = "ZVKC host without a callback: nothing called",
     .signature = kZvkc,
     .record = Record{32, 0},
     .openedOn = "32 bits/pixel",
     .after = Record{32, 0, 1}},
    {.reason = "a callback on another host is not called",
     .callback = true,
     .record = Record{24, 0},
     .openedOn = "24 bits/pixel",
     .after = Record{24, 0, 1}},
    {.reason = "cancel on another host: 3 planes make the stored 32 a 24; flags keep their values",
     .record = Record{32, 1, 1},
     .clicks = {{"32 bits/pixel"}, {"rle", false}},
     .confirm = false,
     .result = kErrUserCanceled,
     .openedOn = "24 bits/pixel",
     .tickedAtOpen = true,
     .after = Record{24, 1, 1}},
    {.reason = "cancel on a ZVKC host: nothing changes, nothing called",
     .signature = kZvkc,
     .callback = true,
     .record = Record{32, 0},
     .confirm = false,
     .result = kErrUserCanceled,
     .openedOn = "32 bits/pixel",
     .after = Record{32, 0}},
    {.reason = "obtainSuite fails: no dialog, nothing given back",
     .record = Record{24, 0},
     .obtainResult = -5,
     .result = kErrUserCanceled,
     .after = Record{24, 0},
     .relinquishes = 0},
    {.reason = "obtainSuite succeeds without a suite",
     .record = Record{24, 0},
     .obtainGivesNull = true,
     .result = kErrUserCanceled,
     .after = Record{24, 0},
     .relinquishes = 0},
    {.reason = "getSupplier fails: no dialog, the suite given back",
     .record = Record{24, 0},
     .supplierResult = 9,
     .result = kErrUserCanceled,
     .after = Record{24, 0}},
    {.reason = "getParentNode fails: no dialog, the suite given back once",
     .record = Record{24, 0},
     .parentResult = -1,
     .result = kErrUserCanceled,
     .after = Record{24, 0}},
    {.reason = "grey scale: a fresh record, no dialog",
     .colorMode = 1,
     .channels = 1,
     .after = Record{24, 0},
     .obtains = 0,
     .relinquishes = 0},
    {.reason = "indexed colour: the record untouched, no dialog",
     .colorMode = 2,
     .channels = 1,
     .record = Record{32, 1, 1},
     .after = Record{32, 1, 1},
     .obtains = 0,
     .relinquishes = 0},
    {.reason = "colour mode 0",
     .colorMode = 0,
     .result = kErrBadParameters,
     .obtains = 0,
     .relinquishes = 0},
    {.reason = "colour mode 4",
     .colorMode = 4,
     .record = Record{24, 0},
     .result = kErrBadParameters,
     .after = Record{24, 0},
     .obtains = 0,
     .relinquishes = 0},
};

// Runs each row through the loaded module with a fresh host, instance and supplier, so that no row
// depends on the one before. Expectations do not stop the loop, and one run can show several
// failing rows.
TEST(OptionsDriver, PresetDialogRecordAndHost) {
    for (const DriverCase& c : kCases) {
        SCOPED_TRACE(c.reason);
        OptionsHost options(c.signature, c.callback, c.record);
        ScriptedSupplier supplier(c.clicks, c.confirm);
        int16_t result;
        {
            // The inner scope ends the suite while the host and the supplier it points to still
            // exist, and before the host's destructor counts what is left.
            tgahost::UiSuite suite(options.host, &supplier);
            suite.obtainResult = c.obtainResult;
            suite.obtainGivesNull = c.obtainGivesNull;
            suite.supplierResult = c.supplierResult;
            suite.parentResult = c.parentResult;
            options.host.block().Set(field::colorMode, c.colorMode);
            options.host.block().Set(field::imageChannels, c.channels);
            // Selector 5 is options-prepare and 6 is the step that shows the dialog. The colour
            // mode and channel count must be in the block before this call, as the default depth
            // and the choice to show a dialog depend on them.
            result = options.host.Run(options.instance, {5, 6});
            EXPECT_EQ(suite.obtainCalls, c.obtains);
            EXPECT_EQ(suite.relinquishCalls, c.relinquishes);
            EXPECT_TRUE(suite.violations().empty());
            EXPECT_TRUE(suite.window().GetChildren().empty()) << "the dialog left the window";
        }
        EXPECT_EQ(result, c.result);
        EXPECT_TRUE(supplier.problems().empty());
        EXPECT_EQ(supplier.runs(), c.openedOn ? 1 : 0);
        if (c.openedOn) {
            // The supplier's text of the dialog marks the selected radio button with "(*) ", so a
            // row with openedOn "24 bits/pixel" looks for "(*) 24 bits/pixel". Finding the label
            // alone would prove nothing about the selection.
            EXPECT_NE(supplier.shownAtOpen().find(std::string("(*) ") + c.openedOn),
                      std::string::npos)
                << supplier.shownAtOpen();
            EXPECT_NE(supplier.shownAtOpen().find(c.tickedAtOpen ? "[x] RLE Compression"
                                                                 : "[ ] RLE Compression"),
                      std::string::npos)
                << supplier.shownAtOpen();
        }
        std::vector<uint8_t> after = options.RecordAfter();
        if (c.after) {
            EXPECT_EQ(after, RecordBytes(*c.after));
        } else {
            EXPECT_TRUE(after.empty());
        }
        EXPECT_EQ(options.callbackValues, c.callbackValues);
        // Whatever the outcome, success, cancel or error, the options steps must end with the
        // pixels field at zero.
        EXPECT_EQ(options.host.block().Get(field::pixels), 0u);
    }
}

// On a host whose handle suite has no size entry and whose handles the system's movable memory
// does not know, the record that holds the choice is kept through every selector up to the save.
TEST(OptionsDriver, TheChoiceReachesTheSaveWhenHandleSizesAreUnknown) {
    Host host{tgatest::LoadedPlugin().entry()};
    // no size entry
    std::memset(host.handleSuiteBytes() + tgahost::handle_suite::kHandleSize, 0, 8);
    Instance instance;
    // Both clicks differ from what a fresh record for 3 channels gets, 24 bits without
    // compression. If the record were lost or made again before the save, the file would show it.
    ScriptedSupplier supplier({{"32 bits/pixel"}, {"rle", true}}, true);
    {
        tgahost::UiSuite suite(host, &supplier);
        host.block().Set(field::colorMode, tgahost::kColorModeRgb);
        host.block().Set(field::imageChannels, 3);
        ASSERT_EQ(host.Run(instance, {5, 6}), 0);
    }
    // Row 0 is filled with 0 and row 1 with 50, two pixels of three bytes each. The pixels within
    // a row are equal, so there is a run to encode.
    struct Grey : tgahost::RowSource {
        void Row(int row, uint8_t* pixels) override { std::memset(pixels, row * 50, 2 * 3); }
    } source;
    tgatest::TempFile file;
    ASSERT_EQ(tgahost::WriteImage(host, instance, file.handle(), {2, 2, 3}, source), 0);
    std::vector<uint8_t> written = file.Contents();
    // A TGA header takes 18 bytes; stopping here keeps the reads of byte 2 (the image type, 10 for
    // run-length encoded true colour) and byte 16 (the pixel depth) inside the vector.
    ASSERT_GE(written.size(), 18u);
    EXPECT_EQ(written[2], 10) << "run-length encoded, as chosen";
    EXPECT_EQ(written[16], 32) << "32 bits a pixel, as chosen";
    tgatest::ExpectNothingLeft(host, instance);
}

// The choice goes into the record of the call whose options step runs, whatever another
// document did between its options-prepare and the dialog: read a file (and so became the
// record kept at prepare), or was closed.
TEST(OptionsDriver, TheChoiceGoesIntoTheCurrentDocument) {
    struct Case {
        const char* reason;
        bool closeTheOther;
    } cases[] = {
        {"another document read between options-prepare and the dialog", false},
        {"that document closed before the dialog", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // With a ZVKC signature the 3 channels cause no default to be written, so a change from 24
        // to 32 can come only from the dialog. The callback then shows which depth was reported.
        OptionsHost options(kZvkc, true, Record{24, 0});
        options.host.block().Set(field::colorMode, tgahost::kColorModeRgb);
        options.host.block().Set(field::imageChannels, 3);
        // Only options-prepare runs here. The dialog step is called separately further down, which
        // leaves room for the other document to use the module in between.
        ASSERT_EQ(options.host.Call(options.instance, 5), 0);

        // Both hosts enter the same loaded module, so anything it keeps between calls is shared by
        // the two documents. The pointer lets the second host be destroyed before the first one's
        // dialog.
        auto other = std::make_unique<Host>(tgatest::LoadedPlugin().entry());
        Instance otherInstance;
        // A whole file in 21 bytes: an 18-byte header for an uncompressed true-colour image (type
        // 2) of 1 by 1 pixel at 24 bits with its origin at the top left (0x20), then the pixel's
        // three bytes.
        tgatest::TempFile file({0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0x20, 1, 2, 3});
        struct Discard : tgahost::RowSink {
            void Chunk(int, int, const uint8_t*, size_t) override {}
        } sink;
        ASSERT_EQ(tgahost::ReadImage(*other, otherInstance, file.handle(), sink), 0);
        // Taken after the read and before the dialog, so that the comparison at the end shows
        // whether the first document's choice went into this record.
        const std::vector<uint8_t> otherRecord =
            tgatest::HandleBytes(*other, other->block().GetPointer<void*>(field::optionsHandle));
        // The check for leftovers needs the host and so comes before the reset. From then on a
        // handle that the module remembered from this document would be stale.
        if (c.closeTheOther) {
            tgatest::ExpectNothingLeft(*other, otherInstance);
            other.reset();
        }

        ScriptedSupplier supplier({{"32 bits/pixel"}, {"rle", true}}, true);
        {
            tgahost::UiSuite suite(options.host, &supplier);
            EXPECT_EQ(options.host.Call(options.instance, 6), 0);
        }
        EXPECT_EQ(options.RecordAfter(), RecordBytes({32, 1, 1}));
        EXPECT_EQ(options.callbackValues, (std::vector<uint64_t>{32})) << "the depth stored";
        if (other) {
            EXPECT_EQ(tgatest::HandleBytes(*other,
                                           other->block().GetPointer<void*>(field::optionsHandle)),
                      otherRecord)
                << "the other document's record is untouched";
            tgatest::ExpectNothingLeft(*other, otherInstance);
        }
    }
}

// A supplier that does what a test asks of the shown dialog.
class ActingSupplier : public kryui::pixkit::SupplierInterface {
  public:
    // The action runs inside RunModal, in place of a user at the dialog. It can set controls and
    // press a button, or throw, in which case the exception passes through RunModal into the code
    // that showed the dialog.
    explicit ActingSupplier(std::function<void(kryui::ui::UI_Dialog&)> act)
        : act_(std::move(act)) {}
    void RunModal(kryui::ui::UI_Dialog& dialog) const override { act_(dialog); }

  private:
    std::function<void(kryui::ui::UI_Dialog&)> act_;
};

// Looks a control up by name and gives null when the name is unknown or the control has another
// type. Callers use the result at once, so they must ask for a control that the dialog has, and
// only while the dialog exists.
template <typename Control>
Control* Find(kryui::ui::UI_Dialog& dialog, const char* name) {
    return dynamic_cast<Control*>(dialog.FindNode(name, true).get());
}

TEST(OptionsDriver, ReadBackOfOddControlStates) {
    struct Case {
        const char* reason;
        // Index 0 is the 24-bit button and 1 the 32-bit one; -1 selects neither. Of the checkbox
        // values below, 1 alone is stored as RLE, so index 1 with checkbox 2 must give 32 bits and
        // no compression.
        int64_t index;
        int32_t checkbox;
        uint8_t bits, rle;
    } cases[] = {
        {"no radio button selected: 2 channels, written as 24", -1, 1, 24, 1},
        {"a mixed checkbox is not ticked", 1, 2, 32, 0},
        {"any other checkbox value is not ticked", 0, 7, 24, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        OptionsHost options(0, false, Record{24, 0});
        ActingSupplier supplier([&](kryui::ui::UI_Dialog& dialog) {
            Find<kryui::controls::UI_RadioGroup>(dialog, "resolution")->SetIndex(c.index);
            Find<kryui::controls::UI_Checkbox>(dialog, "rle")
                ->SetValue(kryui::controls::CheckboxValue(c.checkbox));
            // Confirms as a user would; the controls must be in their odd state before this.
            dialog.GetOkButton()->Click();
        });
        // Calls the options function directly and hands it the supplier, so neither a UI suite nor
        // the loaded module's selectors take part in reading the controls back.
        EXPECT_EQ(tgahost::RunOptions(options.host, options.instance, supplier, {3, 3}), 0);
        EXPECT_EQ(options.RecordAfter(), RecordBytes({c.bits, c.rle, 1}));
    }
}

// Collects what the libraries report to the user.

TEST(OptionsDriver, NoExceptionLeavesTheDialog) {
    // A type declared inside the test, which no handler elsewhere can name; only a handler for
    // everything can stop it.
    struct Odd {};
    struct Case {
        const char* reason;
        std::function<void()> raise;
        size_t reports;  // what the libraries' reporting function showed
    } cases[] = {
        {"a standard exception is reported", [] { throw std::runtime_error("supplier broke"); }, 1},
        {"out of memory is reported", [] { throw std::bad_alloc(); }, 1},
        {"the libraries' error asking for no report",
         [] {
             // The last argument, false, asks for no report, so this error must end the dialog as
             // quietly as the thrown integers do.
             krycore::config::ThrowError(krycore::config::kErrorLevelError, "$$$/x=quiet", 1, 1,
                                         false);
         },
         0},
        {"an integer is an error code", [] { throw int32_t(-42); }, 0},
        {"an integer of another width", [] { throw int64_t(7); }, 0},
        {"a text", [] { throw "text"; }, 0},
        {"a type of nobody's", [] { throw Odd{}; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        std::vector<std::string> reports;
        // The report target is shared by the whole process. The lambda captures nothing and gets
        // the vector through the context pointer, so the previous target must be back before the
        // vector goes out of scope.
        Z_ReportTarget previous = Z_SetReportTarget(
            {[](const char* message, void* context) {
                 static_cast<std::vector<std::string>*>(context)->push_back(message);
             },
             &reports});
        // With 3 channels the stored 32 becomes 24 before the dialog opens. The exception comes
        // after that, so the expected record has the new depth, with the RLE and chosen bytes as
        // they were.
        OptionsHost options(0, false, Record{32, 1, 1});
        ActingSupplier supplier([&](kryui::ui::UI_Dialog&) { c.raise(); });
        int16_t result;
        {
            tgahost::UiSuite suite(options.host, &supplier);
            options.host.block().Set(field::colorMode, tgahost::kColorModeRgb);
            options.host.block().Set(field::imageChannels, 3);
            result = options.host.Run(options.instance, {5, 6});
            // The suite has to be given back exactly once, and the dialog taken out of the host's
            // window, even though an exception cut the dialog short.
            EXPECT_EQ(suite.relinquishCalls, 1);
            EXPECT_TRUE(suite.window().GetChildren().empty());
        }
        Z_SetReportTarget(previous);
        EXPECT_EQ(result, kErrUserCanceled);
        EXPECT_EQ(reports.size(), c.reports);
        EXPECT_EQ(options.RecordAfter(), RecordBytes({24, 1, 1})) << "only the default was written";
    }
}

// Suites laid out by their offsets, as a host lays them, each entry present or null: the basic
// suite (obtainSuite at 0, relinquishSuite at 8) and the UI suite it hands out (getSupplier at 0,
// getParentNode at 16).
struct BareSuites {
    // Each entry is an 8-byte pointer and starts as null, so an entry that a case does not put in
    // is missing. The UI table has room for three; the one at offset 8 is not filled by any case
    // here.
    alignas(8) uint8_t basic[16] = {};
    alignas(8) uint8_t ui[24] = {};
    int obtains = 0;
    int relinquishes = 0;
    const kryui::pixkit::SupplierInterface* supplier = nullptr;
    krycore::utility::RefPtr<kryui::ui::UI_Node> window{new kryui::ui::UI_Node("host_window", "")};
};
// The entries are plain functions without a context argument, so they find their suites through
// this pointer. It must be set before the module runs and stay valid until the run ends.
BareSuites* bare = nullptr;

// Stand as the host's side of both suites. Each returns 0 for success, so a failure in these cases
// comes from a null entry and not from an error code.
struct BareEntries {
    static int32_t Obtain(const char* name, int32_t version, const void** suite) {
        ++bare->obtains;
        EXPECT_STREQ(name, tgahost::kUiSuiteName);
        EXPECT_EQ(version, tgahost::kUiSuiteVersion);
        *suite = bare->ui;
        return 0;
    }
    static int32_t Relinquish(const char* name, int32_t version) {
        ++bare->relinquishes;
        EXPECT_STREQ(name, tgahost::kUiSuiteName);
        EXPECT_EQ(version, tgahost::kUiSuiteVersion);
        return 0;
    }
    static int32_t GetSupplier(const kryui::pixkit::SupplierInterface** supplier) {
        *supplier = bare->supplier;
        return 0;
    }
    // Hands out a plain pointer; the RefPtr in BareSuites keeps the window alive, so the suites
    // must outlast the dialog.
    static int32_t GetParentNode(kryui::ui::UI_Node** parent) {
        *parent = bare->window.get();
        return 0;
    }
};

// Stores the address as a 64-bit value at a byte offset, copying it so that the table can stay a
// plain byte array.
void PutEntry(uint8_t* table, size_t offset, const void* entry) {
    const uint64_t value = uint64_t(uintptr_t(entry));
    std::memcpy(table + offset, &value, sizeof value);
}

// A host without a basic suite, or whose suites lack an entry, has no UI suite: the step ends as
// when obtainSuite fails, and a suite that was acquired is given back when it can be.
TEST(OptionsDriver, SuitesWithNullEntries) {
    struct Case {
        const char* reason;
        bool basicSuite = true;
        bool obtain = true, relinquish = true, supplier = true, parent = true;
        // Expected:
        int16_t result = kErrUserCanceled;
        int obtains = 1, relinquishes = 1;
    } cases[] = {
        {.reason = "every entry there: the dialog is shown and confirmed, the suite given back",
         .result = 0},
        {.reason = "no basic suite: nothing asked for",
         .basicSuite = false,
         .obtains = 0,
         .relinquishes = 0},
        {.reason = "no obtainSuite: nothing acquired, nothing given back",
         .obtain = false,
         .obtains = 0,
         .relinquishes = 0},
        {.reason = "a UI suite without getSupplier: given back unused", .supplier = false},
        {.reason = "a UI suite without getParentNode: given back unused", .parent = false},
        {.reason = "no relinquishSuite: the dialog is confirmed, the suite kept",
         .relinquish = false,
         .result = 0,
         .relinquishes = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        OptionsHost options(0, false, Record{24, 0});
        ScriptedSupplier supplier({}, true);
        BareSuites suites;
        suites.supplier = &supplier;
        bare = &suites;
        if (c.obtain)
            PutEntry(suites.basic, 0, reinterpret_cast<const void*>(&BareEntries::Obtain));
        if (c.relinquish)
            PutEntry(suites.basic, 8, reinterpret_cast<const void*>(&BareEntries::Relinquish));
        if (c.supplier)
            PutEntry(suites.ui, 0, reinterpret_cast<const void*>(&BareEntries::GetSupplier));
        if (c.parent)
            PutEntry(suites.ui, 16, reinterpret_cast<const void*>(&BareEntries::GetParentNode));
        options.host.block().SetPointer(field::basicSuite, c.basicSuite ? suites.basic : nullptr);
        options.host.block().Set(field::colorMode, tgahost::kColorModeRgb);
        options.host.block().Set(field::imageChannels, 3);

        EXPECT_EQ(options.host.Run(options.instance, {5, 6}), c.result);
        EXPECT_EQ(suites.obtains, c.obtains);
        EXPECT_EQ(suites.relinquishes, c.relinquishes);
        // A result of 0 means a confirmed dialog in these cases, so one comparison covers both
        // outcomes.
        EXPECT_EQ(supplier.runs(), c.result == 0 ? 1 : 0) << "the dialog shown only when confirmed";
        EXPECT_TRUE(suites.window->GetChildren().empty()) << "the dialog left the window";
        // The depth is 24 in every case, as stored and as preset, so the chosen byte tells the
        // outcomes apart: 1 after a confirmed dialog, 0 when it was never shown.
        EXPECT_EQ(options.RecordAfter(), RecordBytes({24, 0, uint8_t(c.result == 0)}));
        // The suites end with this pass of the loop, and the host's destructor releases the
        // instance after them. Nothing may call a suite entry from here on.
        bare = nullptr;
    }
}

}  // namespace
