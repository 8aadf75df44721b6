// Options-start on the plug-in's core in this process, where the test controls what the module
// keeps between calls: the record kept at options-prepare and the module whose resources the
// dialog reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kry/ReportException.h"
#include "plugin/format/tga/Dispatch.h"
#include "plugin/format/tga/FilterMain.h"
#include "plugin/format/tga/ModuleEntry.h"
#include "tests/support/LoadedPlugin.h"
#include "tgahost/kit/Module.h"
#include "tgahost/kit/Suppliers.h"
#include "tgahost/kit/TgaFile.h"
#include "tgahost/kit/UiSuite.h"

namespace {

using tgahost::Host;
using tgahost::Instance;
namespace field = tgahost::field;

using tgahost::info_record::kBitsPerPixel;
using tgahost::info_record::kOptionsChosen;
using tgahost::info_record::kRleCompression;

// Runs the plug-in's core linked into this program, so the tests can set state that a loaded
// module keeps to itself: tga::savedRecord and the instance handle given to ModuleEntry. The
// InProcess fixture attaches the real plug-in's instance, prepares an RGB host and checks at the
// end that no handle is left. One test points savedRecord at various records and requires the
// choice to land in the current call's record. The other swaps the instance for modules with a bad
// layout or none and requires a cancelled dialog.
const tgahost::FilterMainProc kCoreEntry = &FilterMain;

class InProcess : public ::testing::Test {
  protected:
    Host host{kCoreEntry};
    Instance instance;

    void SetUp() override {
        // The core looks for its layout script in the module whose instance it was given. This
        // program is not that module, so the instance of the loaded plug-in is passed instead.
        tga::ModuleEntry(tgatest::LoadedPlugin().instance(), tga::kProcessAttach, nullptr);
        host.block().Set(field::colorMode, tgahost::kColorModeRgb);
        host.block().Set(field::imageChannels, 3);
    }
    void TearDown() override {
        // Clears the instance so that the next test does not start with a handle left by this one.
        tga::ModuleEntry(nullptr, tga::kProcessDetach, nullptr);
        // The instance's handles go first, then the options record, which outlives single calls
        // and is left for the host to free. Only after both can the count of live handles be zero.
        host.Release(instance);
        if (auto options = host.block().GetPointer<void*>(field::optionsHandle)) {
            host.DisposeHandle(options);
        }
        EXPECT_EQ(host.liveHandles(), 0u);
        EXPECT_TRUE(host.violations().empty());
    }
    std::vector<uint8_t> Record() {
        return tgatest::HandleBytes(host, host.block().GetPointer<void*>(field::optionsHandle));
    }
};

// Options-start writes the choice into the info record of the current call, whatever record
// the module kept at the latest prepare.
TEST_F(InProcess, TheChoiceGoesIntoTheCurrentRecord) {
    // The three states the kept record can be in without belonging to the current call.
    enum class Kept { kNone, kWithoutInfoRecord, kAnotherDocuments };
    struct Case {
        const char* reason;
        Kept kept;
    } cases[] = {
        {"no record kept at all", Kept::kNone},
        {"the kept record holds no info record", Kept::kWithoutInfoRecord},
        {"the kept record is another document's, with its own info record",
         Kept::kAnotherDocuments},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // The core will view these bytes as a HostFormatRecord, which holds pointers, so they need
        // 8-byte alignment.
        alignas(8) tgahost::ParamBlock kept;
        // Filled with a byte that the options step does not write here (it stores 32, 1 and 1), so
        // a stray write into the other document's record changes it visibly.
        const std::vector<uint8_t> othersRecord(tgahost::info_record::kSize, 0x33);
        void** othersHandle = nullptr;
        if (c.kept == Kept::kAnotherDocuments) {
            othersHandle = tgatest::HandleWith(host, othersRecord);
            kept.SetPointer(field::optionsHandle, othersHandle);
        }
        tga::savedRecord =
            c.kept == Kept::kNone ? nullptr : reinterpret_cast<tga::HostFormatRecord*>(kept.data());
        // The first click picks a radio button by its text, the second sets the checkbox by its
        // name; true confirms the dialog.
        tgahost::ScriptedSupplier supplier({{"32 bits/pixel"}, {"rle", true}}, true);
        tgahost::UiSuite suite(host, &supplier);
        // Calls selector 6 directly, without 5 before it. Options-prepare would replace the
        // savedRecord that the case has just set up.
        EXPECT_EQ(host.Call(instance, 6), 0);
        std::vector<uint8_t> record = Record();
        ASSERT_EQ(record.size(), 54u);
        EXPECT_EQ(record[kBitsPerPixel], 32);
        EXPECT_EQ(record[kRleCompression], 1);
        EXPECT_EQ(record[kOptionsChosen], 1);
        if (othersHandle != nullptr) {
            EXPECT_EQ(tgatest::HandleBytes(host, othersHandle), othersRecord);
            host.DisposeHandle(othersHandle);
        }
        // The host block lives through all the cases. Without this, the next case would start from
        // the record written here and could pass on old values.
        host.DisposeHandle(host.block().GetPointer<void*>(field::optionsHandle));
        host.block().SetPointer(field::optionsHandle, nullptr);
    }
    // `kept` dies with each pass of the loop, so the global must not go on pointing at it once the
    // cases are done.
    tga::savedRecord = nullptr;
}

// A layout whose controls are not of the classes the dialog needs, or no layout at all: the
// error reaches the driver, which gives the suite back and reports a dialog not confirmed.
TEST_F(InProcess, LayoutErrorsEndInACancelledDialog) {
    std::string error;
    // Opened once and kept open until after the loop, because its instance handle is in use while
    // the first case runs.
    void* wrongClass = tgahost::os::OpenModule(TGA_WRONG_CLASS_MODULE, &error);
    ASSERT_NE(wrongClass, nullptr) << error;
    struct Case {
        const char* reason;
        const void* module;
        const char* report;  // a part of what the user is told
    } cases[] = {
        {"'rle' names a group box", tgahost::os::ModuleInstance(wrongClass),
         "Invalid type conversion."},
        {"the module carries no layout script", nullptr, "tga_dialog_script"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // Replaces the instance that SetUp attached. The null instance stands for a module in
        // which no script can be found.
        tga::ModuleEntry(c.module, tga::kProcessAttach, nullptr);
        std::vector<std::string> reports;
        // Diverts the libraries' messages into `reports`. The old target is kept so that it can be
        // put back before the vector goes out of scope.
        Z_ReportTarget previous = Z_SetReportTarget(
            {[](const char* message, void* context) {
                 static_cast<std::vector<std::string>*>(context)->push_back(message);
             },
             &reports});
        tgahost::ScriptedSupplier supplier({}, true);
        {
            tgahost::UiSuite suite(host, &supplier);
            EXPECT_EQ(host.Run(instance, {5, 6}), tgatest::kErrUserCanceled);
            // The suite was obtained before the layout failed, so it has to be given back exactly
            // once on the error path too.
            EXPECT_EQ(suite.relinquishCalls, 1);
            EXPECT_TRUE(suite.window().GetChildren().empty());
        }
        Z_SetReportTarget(previous);
        EXPECT_EQ(supplier.runs(), 0) << "no dialog was shown";
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find(c.report), std::string::npos) << reports[0];
        // Options-prepare had already made a record, so there is one to read; its chosen flag must
        // stay 0 because nothing was confirmed.
        EXPECT_EQ(Record()[kOptionsChosen], 0);
    }
    // By now the last case has attached a null instance, so the core no longer refers to the
    // module being closed.
    tgahost::os::CloseModule(wrongClass);
}

}  // namespace
