// DialogTargaOptions on the shipped layout script: binding, presets, read-back, the type check
// of its nodes and what it holds.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "platform/kry/ThrowError.h"
#include "platform/kry/UI_Controls.h"
#include "platform/os/ModuleResources.h"
#include "plugin/format/tga/dialog/DialogTargaOptions.h"
#include "tests/support/LoadedPlugin.h"

namespace {

using krycore::utility::RefPtr;
using kryui::controls::CheckboxValue;
using kryui::controls::UI_Button;
using kryui::controls::UI_Checkbox;
using kryui::controls::UI_RadioGroup;
using kryui::ui::UI_Dialog;
using kryui::ui::UI_Node;
using tga::DialogTargaOptions;

// Feeds DialogTargaOptions the layout script taken from the real plug-in, or altered copies of it,
// and checks how the controls are preset, read back and type-checked. ParseVelaScript builds and
// binds the controls and can run the dialog through a supplier, which here plays the user.
// StoreChoices afterwards writes the choice into the channel count and RLE flag that the test
// handed in by pointer. Reference counts and the host window's children show that neither nodes
// nor layouts outlive their dialog. CastNode, which rejects controls of the wrong class, is also
// tested alone.
std::string ShippedScript() {
    platform::os::ResourceBytes found;
    if (!platform::os::FindModuleResource(tgatest::LoadedPlugin().instance(), u"TXT",
                                          u"TGA_DIALOG_SCRIPT", platform::os::kAnyLanguage,
                                          &found)) {
        return {};
    }
    // The length is passed explicitly, since resource data need not end in a zero byte.
    return std::string(reinterpret_cast<const char*>(found.data), found.size);
}

// Notes the controls as the dialog opens, then does what the test asks.
class TestSupplier : public kryui::pixkit::SupplierInterface {
  public:
    std::function<void(UI_Dialog&)> act = [](UI_Dialog& dialog) { dialog.GetOkButton()->Click(); };
    // Mutable because RunModal is const in the interface. No case expects -2, so a dialog that
    // never ran is noticed.
    mutable int64_t indexAtOpen = -2;
    mutable int32_t valueAtOpen = -2;

    void RunModal(UI_Dialog& dialog) const override {
        // The presets are noted before `act` runs, because `act` may change them. Both controls
        // must exist in the layout; tests with altered layouts use another supplier.
        indexAtOpen = Control<UI_RadioGroup>(dialog, "resolution")->GetIndex();
        valueAtOpen = Control<UI_Checkbox>(dialog, "rle")->GetValue();
        act(dialog);
    }
    template <typename T>
    static T* Control(UI_Dialog& dialog, const char* name) {
        // Null when the name is missing or belongs to another class. The pointer carries no
        // reference, so it is good only while the dialog keeps the node.
        return dynamic_cast<T*>(dialog.FindNode(name, true).get());
    }
};

const krycore::string::UTF16String kName = u"TgaOptions";

TEST(DialogTargaOptions, PresetsAndReadBack) {
    struct Case {
        const char* reason;
        // Channels and radio index differ by 3: index 0 stands for 3 channels and 24 bits, index 1
        // for 4 channels and 32 bits. With nothing selected the index is -1, which reads back as
        // 2.
        uint32_t channels;
        uint8_t rle;
        int64_t indexAtOpen;
        int32_t valueAtOpen;
        int64_t userIndex;  // what the user leaves selected and ticked
        int32_t userValue;
        uint32_t channelsAfter;
        uint8_t rleAfter;
    } cases[] = {
        {"3 channels select 24, flag 0 clears", 3, 0, 0, 0, 1, 0, 4, 0},
        {"4 channels select 32, flag 1 ticks", 4, 1, 1, 1, 0, 1, 3, 1},
        {"any nonzero flag ticks", 3, 2, 0, 1, 0, 1, 3, 1},
        {"a flag of 255 ticks", 4, 255, 1, 1, 1, 0, 4, 0},
        {"no radio button selected reads back as 2 channels", 3, 0, 0, 0, -1, 0, 2, 0},
        {"a mixed checkbox reads back as no RLE", 3, 1, 0, 1, 0, 2, 3, 0},
        {"an unknown checkbox value reads back as no RLE", 3, 1, 0, 1, 0, -5, 3, 0},
    };
    const std::string script = ShippedScript();
    ASSERT_FALSE(script.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        uint32_t channels = c.channels;
        uint8_t rle = c.rle;
        TestSupplier supplier;
        supplier.act = [&](UI_Dialog& dialog) {
            TestSupplier::Control<UI_RadioGroup>(dialog, "resolution")->SetIndex(c.userIndex);
            // The cast lets a case set values beyond plain on and off, such as 2 for mixed or the
            // meaningless -5. Only 1 may read back as RLE.
            TestSupplier::Control<UI_Checkbox>(dialog, "rle")->SetValue(CheckboxValue(c.userValue));
            dialog.GetOkButton()->Click();
        };
        DialogTargaOptions dialog(kName, &supplier, nullptr, &channels, &rle);
        std::istringstream stream(script);
        // With false the dialog runs inside this call, so the supplier's notes are filled and the
        // user's clicks are done when it returns.
        dialog.ParseVelaScript(stream, false);
        EXPECT_EQ(supplier.indexAtOpen, c.indexAtOpen);
        EXPECT_EQ(supplier.valueAtOpen, c.valueAtOpen);
        EXPECT_EQ(channels, c.channels) << "nothing is written before StoreChoices";
        EXPECT_EQ(dialog.GetView()->GetModalResult(), kryui::ui::kModalResultOk);
        // The caller decides when the choice is written. A separate step lets it look at the modal
        // result first and leave its values alone after a Cancel.
        dialog.StoreChoices();
        EXPECT_EQ(channels, c.channelsAfter);
        EXPECT_EQ(rle, c.rleAfter);
    }
}

TEST(DialogTargaOptions, ButtonsAreSetOkFirstAndTitled) {
    uint32_t channels = 3;
    uint8_t rle = 0;
    TestSupplier supplier;
    DialogTargaOptions dialog(kName, &supplier, nullptr, &channels, &rle);
    std::istringstream stream(ShippedScript());
    dialog.ParseVelaScript(stream, true);
    RefPtr<UI_Dialog> view = dialog.GetView();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->GetText(), u"Targa Options");
    // Asserted, not expected, because the lines below dereference both buttons.
    ASSERT_TRUE(view->GetOkButton());
    ASSERT_TRUE(view->GetCancelButton());
    EXPECT_EQ(view->GetOkButton()->GetName(), "okButton");
    EXPECT_EQ(view->GetCancelButton()->GetName(), "cancelButton");
    view->GetCancelButton()->Click();
    // The result follows the button clicked, which shows that the Cancel button is wired to this
    // view and not merely found by name.
    EXPECT_EQ(view->GetModalResult(), kryui::ui::kModalResultCancel);
}

// Binding again finds the controls of the new layout and drops those of the old one.
TEST(DialogTargaOptions, BindingAgainReplacesTheControls) {
    uint32_t channels = 4;
    uint8_t rle = 1;
    TestSupplier supplier;
    DialogTargaOptions dialog(kName, &supplier, nullptr, &channels, &rle);
    std::istringstream first(ShippedScript());
    dialog.ParseVelaScript(first, true);
    // These two references keep the old controls alive across the second parse, so that their
    // counts can be read afterwards.
    RefPtr<UI_Node> oldGroup = dialog.GetUINodePtr("resolution", true);
    RefPtr<UI_Node> oldBox = dialog.GetUINodePtr("rle", true);
    std::istringstream second(ShippedScript());
    dialog.ParseVelaScript(second, true);
    EXPECT_EQ(oldGroup->GetRefCount(), 1) << "only this test still holds the old radio group";
    EXPECT_EQ(oldBox->GetRefCount(), 1);
    RefPtr<UI_Node> newBox = dialog.GetUINodePtr("rle", true);
    // The comparison means something because the old box still exists: its address cannot have
    // been reused for the new one.
    EXPECT_NE(newBox.get(), oldBox.get());
    // The flag started at 1, so both boxes were preset ticked. Clearing the new one alone makes
    // the result tell them apart: 0 from the new box, 1 from the old.
    static_cast<UI_Checkbox*>(newBox.get())->SetValue(kryui::controls::kCheckboxOff);
    dialog.StoreChoices();
    EXPECT_EQ(rle, 0) << "read back from the new checkbox";
}

TEST(DialogTargaOptions, LayoutsWithControlsOfTheWrongClassOrNone) {
    const std::string shipped = ShippedScript();
    // Replaces the first occurrence. When the text is not there it records a failure and returns
    // the script unchanged, so a reworded shipped script is noticed here instead of quietly
    // testing the wrong layout.
    auto replaced = [](std::string script, const std::string& from, const std::string& to) {
        size_t at = script.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) script.replace(at, from.size(), to);
        return script;
    };
    // Must match the shipped script character for character, as it is used as a search text.
    const std::string checkbox =
        "kry_checkbox(name: \"$$$/QZ/Dialogs/TgaOptions/RLE=RLE Compression\", identifier: 'rle');";
    // Done in two steps: the radio group first gives up the name 'resolution', then a group box
    // takes it. Otherwise two nodes would carry the name and the lookup could still find the right
    // one.
    const std::string groupNamedResolution =
        replaced(replaced(shipped, "identifier: 'resolution'", "identifier: 'depth'"),
                 "kry_groupbox(", "kry_groupbox(identifier: 'resolution', ");
    struct Case {
        const char* reason;
        std::string script;
        bool conversionError;
        // Stays 1 in all cases, for two reasons: after a conversion error StoreChoices is not
        // reached, and without an 'rle' control it has nothing to read the flag from.
        uint8_t rleAfter;
    } cases[] = {
        {"'rle' names a group box",
         replaced(shipped, checkbox, "kry_groupbox(identifier: 'rle') { }"), true, 1},
        {"'resolution' names a group box", groupNamedResolution, true, 1},
        {"the OK button's name on a checkbox, without the button row",
         replaced(shipped, "kry_ok_cancel_row();", "kry_checkbox(identifier: 'okButton');"), true,
         1},
        {"no 'rle': the flag stays as preset", replaced(shipped, checkbox, ""), false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        uint32_t channels = 3;
        uint8_t rle = 1;
        // Clicks OK and looks at nothing else. TestSupplier would not do here, since it
        // dereferences controls that these layouts lack.
        struct : kryui::pixkit::SupplierInterface {
            void RunModal(UI_Dialog& dialog) const override { dialog.GetOkButton()->Click(); }
        } supplier;
        RefPtr<UI_Node> window(new UI_Node("host_window", ""));
        {
            // The block ends the dialog's life before the window is checked, both after a normal
            // run and after an error thrown halfway through parsing.
            DialogTargaOptions dialog(kName, &supplier, window.get(), &channels, &rle);
            std::istringstream stream(c.script);
            try {
                dialog.ParseVelaScript(stream, false);
                // Reached only when parsing did not throw, so a layout expected to fail is
                // reported here.
                EXPECT_FALSE(c.conversionError);
                dialog.StoreChoices();
            } catch (const krycore::config::Error& error) {
                EXPECT_TRUE(c.conversionError) << error.what();
                EXPECT_EQ(error.GetKey(), tga::kInvalidTypeConversionKey);
            }
        }
        EXPECT_TRUE(window->GetChildren().empty()) << "the layout left the host's window";
        EXPECT_EQ(rle, c.rleAfter);
    }
}

// A checkbox of a class of its own, derived from the library's.
class TriStateBox : public UI_Checkbox {
  public:
    // Carries no behaviour of its own; it exists so that a node's exact class differs from the one
    // asked for.
    TriStateBox() : UI_Checkbox("rle", u"RLE") {}
};

TEST(DialogTargaOptions, CastNodeChecksTheClassAtRunTime) {
    // A missing control is not an error: the caller gets null, which is how a layout without 'rle'
    // can still work.
    EXPECT_EQ(DialogTargaOptions::CastNode<UI_Checkbox>({}), nullptr) << "empty: no error";

    RefPtr<UI_Node> box(new TriStateBox);
    // The check must accept subclasses, so comparing exact type names would not be enough.
    EXPECT_EQ(DialogTargaOptions::CastNode<UI_Checkbox>(box), box.get()) << "a derived class";
    EXPECT_EQ(box->GetRefCount(), 1) << "the reference handed over was dropped";

    RefPtr<UI_Node> group(new UI_RadioGroup("rle"));
    // The group bears the name "rle" too, so the refusal can rest on the class alone.
    try {
        DialogTargaOptions::CastNode<UI_Checkbox>(group);
        ADD_FAILURE() << "a radio group passed as a checkbox";
    } catch (const krycore::config::Error& error) {
        EXPECT_EQ(error.GetLevel(), 1);
        EXPECT_EQ(error.GetKey(),
                  "$$$/krycore/utility/Error/InvalidTypeConversion=Invalid type conversion.");
        EXPECT_EQ(error.GetComponent(), 105u);
        EXPECT_EQ(error.GetPlace(), 21);
        EXPECT_TRUE(error.ShouldReport());
        // The error has four value slots, and this one fills none of them.
        for (size_t i = 0; i < 4; ++i)
            EXPECT_TRUE(error.GetValue(i).IsEmpty());
    }
    EXPECT_EQ(group->GetRefCount(), 1) << "dropped as the error passed";
    // The same node that passed as a checkbox is refused as a button: both are UI nodes, but
    // neither class derives from the other.
    EXPECT_THROW(DialogTargaOptions::CastNode<UI_Button>(box), krycore::config::Error);
}

}  // namespace
