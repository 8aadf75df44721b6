#include <exception>

#include "platform/kry/ReportException.h"
#include "plugin/format/tga/dialog/DialogTargaOptions.h"
#include "plugin/format/tga/dialog/HostUiSuite.h"
#include "plugin/format/tga/dialog/LayoutScript.h"
#include "plugin/format/tga/dialog/Options.h"
#include "plugin/format/tga/dialog/ScopedHostSuite.h"
#include "plugin/format/tga/read/InfoRecord.h"

namespace tga {
namespace {

constexpr int32_t kErrNoUiSuite = 13;  // raised when the host offers no UI suite
constexpr char kScriptName[] = "tga_dialog_script";
constexpr char kDialogName[] = "TgaOptions";  // the identifier of the script's view
constexpr int32_t kModalResultConfirmed = 1;

// Everything that may raise: the suite, the script, the dialog and its modal run. The objects
// are destroyed in reverse order of creation, the suite given back last, on every way out.
bool ShowDialog(TargaGlobals* globals, uint32_t* channelCount, uint8_t* rleFlag) {
    // A host without a basic suite, or whose basic suite cannot hand one out, has no UI suite.
    const HostBasicSuite* basic = globals->record->basicSuite;
    if (basic == nullptr || basic->obtainSuite == nullptr) throw kErrNoUiSuite;
    const void* acquired = nullptr;
    if (basic->obtainSuite(kUiSuiteName, kUiSuiteVersion, &acquired) != 0 || acquired == nullptr) {
        throw kErrNoUiSuite;
    }
    ScopedHostSuite suite(basic, static_cast<const HostUiSuite*>(acquired));
    // Nor has one that lacks either entry the dialog needs; it is given back unused.
    if (suite->getSupplier == nullptr || suite->getParentNode == nullptr) throw kErrNoUiSuite;

    const kryui::pixkit::SupplierInterface* supplier = nullptr;
    kryui::ui::UI_Node* parent = nullptr;
    if (int32_t code = suite->getSupplier(&supplier); code != 0) throw code;
    if (int32_t code = suite->getParentNode(&parent); code != 0) throw code;

    LayoutScript script = LoadLayoutScript(kScriptName);
    krycore::string::UTF16String name =
        krycore::string::AsciiToUTF16(kDialogName, sizeof kDialogName - 1);
    DialogTargaOptions dialog(name, supplier, parent, channelCount, rleFlag);
    dialog.ParseVelaScript(script.stream, false);

    int32_t modalResult = 0;
    if (krycore::utility::RefPtr<kryui::ui::UI_Dialog> view = dialog.GetView()) {
        modalResult = view->GetModalResult();
    }
    if (modalResult != kModalResultConfirmed) return false;

    dialog.StoreChoices();
    const uint8_t bitsPerPixel = *channelCount == 2 || *channelCount == 3 ? 24 : 32;
    // Into the record of this call, whose options step runs: the record kept at another
    // instance's or document's prepare may be another document's, or freed since.
    HostFormatRecord* record = globals->record;
    if (record->optionsHandle == nullptr) return false;  // nowhere to keep the choice
    TargaInfoRecord* info = InfoRecordOf(record->optionsHandle);
    info->rleCompression = *rleFlag;
    info->bitsPerPixel = bitsPerPixel;
    return true;
}

}  // namespace

bool RunOptionsDialog(TargaGlobals* globals) {
    SaveOptions preset = GetSaveOptions(globals->record);
    uint32_t channelCount = preset.channels;
    uint8_t rleFlag = preset.rle;
    // An exception crossing the entry point would end the host's process: every one ends here,
    // as a failed dialog. The error code goes no further than this.
    try {
        return ShowDialog(globals, &channelCount, &rleFlag);
    } catch (int32_t) {
    } catch (const std::exception& error) {
        try {
            Z_TranslateAndReportException(error);
        } catch (...) {
        }
    } catch (...) {
    }
    return false;
}

}  // namespace tga
