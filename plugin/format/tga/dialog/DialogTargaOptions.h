// The save-options dialog: built by the script-dialog base from the layout script, it finds its
// controls by name, presets them from two variables of its caller and, when asked, writes the
// user's choice back into them. It knows nothing of the host or of the info record.
#pragma once

#include <cstdint>

#include "platform/kry/CountedRef.h"
#include "platform/kry/ThrowError.h"
#include "platform/kry/UI_Controls.h"
#include "platform/kry/UI_Vela.h"

namespace tga {

// The error of a node that is not of the control class asked for.
inline constexpr char kInvalidTypeConversionKey[] =
    "$$$/krycore/utility/Error/InvalidTypeConversion=Invalid type conversion.";
inline constexpr unsigned int kInvalidTypeConversionComponent = 105;
inline constexpr int kInvalidTypeConversionPlace = 21;

class DialogTargaOptions : public kryvela::UI_Vela {
  public:
    // `channelCount` (3 or 4) and `rleFlag` (0 or 1) belong to the caller and must outlive the
    // dialog; the constructor does not touch them.
    DialogTargaOptions(const krycore::string::UTF16String& name,
                       const kryui::pixkit::SupplierInterface* supplier, kryui::ui::UI_Node* parent,
                       uint32_t* channelCount, uint8_t* rleFlag);
    // Drops the checkbox, then the radio group, then the base destroys the layout.
    ~DialogTargaOptions() override;

    // Called by the base once the layout is built and before it is shown.
    void BindControls() override;
    // Writes the controls' state into the two variables; once, after the dialog was confirmed.
    virtual void StoreChoices();

    // The node as that control class, or null for an empty reference. The node reference is
    // dropped; the layout keeps the object alive until the caller takes its own reference.
    template <typename Control>
    static Control* CastNode(krycore::utility::RefPtr<kryui::ui::UI_Node> node) {
        if (!node) return nullptr;
        auto* control = dynamic_cast<Control*>(node.get());
        if (control == nullptr) {
            krycore::config::ThrowError(
                krycore::config::kErrorLevelError, kInvalidTypeConversionKey,
                kInvalidTypeConversionComponent, kInvalidTypeConversionPlace, true,
                krycore::config::ReplacementValue(), krycore::config::ReplacementValue(),
                krycore::config::ReplacementValue(), krycore::config::ReplacementValue());
        }
        return control;
    }

  private:
    uint32_t* channelCount;
    uint8_t* rleFlag;
    // Declared in this order so that the checkbox is dropped first.
    krycore::utility::RefPtr<kryui::controls::UI_RadioGroup> resolutionGroup;
    krycore::utility::RefPtr<kryui::controls::UI_Checkbox> rleCheckbox;
};

}  // namespace tga
