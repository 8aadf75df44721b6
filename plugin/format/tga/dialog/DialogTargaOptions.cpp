#include "plugin/format/tga/dialog/DialogTargaOptions.h"

#include <utility>

namespace tga {

using krycore::utility::RefPtr;
using kryui::controls::UI_Button;
using kryui::controls::UI_Checkbox;
using kryui::controls::UI_RadioGroup;

DialogTargaOptions::DialogTargaOptions(const krycore::string::UTF16String& name,
                                       const kryui::pixkit::SupplierInterface* supplier,
                                       kryui::ui::UI_Node* parent, uint32_t* channelCount,
                                       uint8_t* rleFlag)
    : UI_Vela(name, supplier, parent), channelCount(channelCount), rleFlag(rleFlag) {}

DialogTargaOptions::~DialogTargaOptions() = default;

void DialogTargaOptions::BindControls() {
    // The Cancel button is looked up before the OK button; SetButtons takes OK first.
    RefPtr<UI_Button> cancel(CastNode<UI_Button>(GetUINodePtr("cancelButton", true)));
    RefPtr<UI_Button> ok(CastNode<UI_Button>(GetUINodePtr("okButton", true)));
    if (RefPtr<kryui::ui::UI_Dialog> view = GetView()) {
        view->SetButtons(std::move(ok), std::move(cancel));
    }
    resolutionGroup =
        RefPtr<UI_RadioGroup>(CastNode<UI_RadioGroup>(GetUINodePtr("resolution", true)));
    rleCheckbox = RefPtr<UI_Checkbox>(CastNode<UI_Checkbox>(GetUINodePtr("rle", true)));

    // A layout without one of the controls leaves its variable as the caller set it.
    if (resolutionGroup) resolutionGroup->SetIndex(int64_t(int32_t(*channelCount) - 3));
    if (rleCheckbox) {
        rleCheckbox->SetValue(*rleFlag != 0 ? kryui::controls::kCheckboxOn
                                            : kryui::controls::kCheckboxOff);
    }
}

void DialogTargaOptions::StoreChoices() {
    // Index 0 is "24 bits/pixel" (3 channels), 1 is "32 bits/pixel" (4 channels).
    if (resolutionGroup) *channelCount = uint32_t(resolutionGroup->GetIndex()) + 3;
    if (rleCheckbox) *rleFlag = rleCheckbox->GetValue() == kryui::controls::kCheckboxOn ? 1 : 0;
}

}  // namespace tga
