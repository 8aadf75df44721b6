/*
 * Drives a dialog from script text to the user's answer and down to its destruction.
 * ParseVelaScript builds the view, calls BindControls and, unless only building is asked for,
 * hands the view to the supplier's RunModal. ScriptedSupplier plays the user there, while
 * TestDialog presets the radio group and counts its callbacks, so the tests can tell which stages
 * ran. Further tests cover the order of virtual functions, the ownership between parent, dialog
 * and view, and the state left behind by errors.
 */
#include "platform/kry/UI_Vela.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kry/KryCore.h"
#include "platform/kry/ThrowError.h"
#include "platform/kry/UI_Controls.h"
#include "platform/kry/VelaScript.h"
#include "tests/kry/OptionsScript.h"

namespace {

using krycore::utility::MakeRef;
using krycore::utility::RefPtr;
using kryui::ui::UI_Dialog;
using kryui::ui::UI_Node;
using namespace kryui::controls;

// A user who clicks the named controls in order, remembering what the dialog showed; "group=N"
// clicks the group's radio button N.
class ScriptedSupplier : public kryui::pixkit::SupplierInterface {
  public:
    explicit ScriptedSupplier(std::vector<std::string> clicks) : clicks_(std::move(clicks)) {}

    // Plays the clicks in order against the live tree. The interface makes this method const,
    // which is why the records it keeps are mutable.
    void RunModal(UI_Dialog& dialog) const override {
        ++runs;
        shownTitle = dialog.GetText();
        for (const std::string& click : clicks_) {
            const std::size_t equals = click.find('=');
            // Without '=' the position is npos, and substr(0, npos) gives the whole click.
            // "resolution=0" is split into the name "resolution" and, below, the child index 0.
            RefPtr<UI_Node> node = dialog.FindNode(click.substr(0, equals), true);
            if (equals != std::string::npos && node) {
                // at() throws std::out_of_range for a button number the group does not have, so a
                // wrong number in a test does not pass unnoticed.
                node = node->GetChildren().at(std::stoul(click.substr(equals + 1)));
            }
            // At most the cast that fits the node's class yields a pointer. A name that finds no
            // node leaves all three null, and the click does nothing.
            if (auto* button = dynamic_cast<UI_Button*>(node.get())) button->Click();
            if (auto* radio = dynamic_cast<UI_RadioButton*>(node.get())) radio->Click();
            if (auto* box = dynamic_cast<UI_Checkbox*>(node.get())) box->Click();
            // A click that sets a result ends the run, as closing a real dialog would, and the
            // clicks after it are not played. When the list runs out first, the result stays
            // kModalResultNone.
            if (dialog.GetModalResult() != kryui::ui::kModalResultNone) return;
        }
    }

    mutable int runs = 0;
    mutable krycore::string::UTF16String shownTitle;

  private:
    std::vector<std::string> clicks_;
};

// The options dialog as a derived class binds it: both buttons, and presets taken on binding.
class TestDialog : public kryvela::UI_Vela {
  public:
    TestDialog(const kryui::pixkit::SupplierInterface* supplier, UI_Node* parent)
        : UI_Vela(u"TgaOptions", supplier, parent) {}

    void BindControls() override {
        ++binds;
        // Thrown before any control is looked up, so a failed binding leaves group empty, although
        // binds has already been raised.
        if (bindFails) {
            krycore::config::ThrowError(krycore::config::kErrorLevelError, "$$$/test/Bind=bind", 1,
                                        1, false);
        }
        RefPtr<UI_Node> ok = GetUINodePtr("okButton", true);
        RefPtr<UI_Node> cancel = GetUINodePtr("cancelButton", true);
        // The dialog must know its two buttons before the modal run, since the supplier waits for
        // a click on one of them to set the result.
        GetView()->SetButtons(RefPtr<UI_Button>(dynamic_cast<UI_Button*>(ok.get())),
                              RefPtr<UI_Button>(dynamic_cast<UI_Button*>(cancel.get())));
        group = RefPtr<UI_RadioGroup>(
            dynamic_cast<UI_RadioGroup*>(GetUINodePtr("resolution", true).get()));
        // Presets the second button, 32 bits/pixel. This is the index 1 the tests expect wherever
        // the user does not touch the group.
        group->SetIndex(1);
    }

    // Stores the bind count at the time of the call: 1 means it came after the one binding, 0
    // before it, and the initial -1 that it did not come at all.
    void SetupPostCloseCallback() override { closedAfterBinds = binds; }

    int binds = 0;
    int closedAfterBinds = -1;
    bool bindFails = false;
    RefPtr<UI_RadioGroup> group;
};

#if defined(__GNUC__) && !defined(_WIN32)
// Under the Itanium C++ ABI a pointer to a virtual member holds 1 + the byte offset of its entry
// in the table, and the virtual destructor takes two entries at the start.
template <typename Member>
std::ptrdiff_t TableEntry(Member member) {
    struct Representation {
        std::uintptr_t pointer;
        std::ptrdiff_t adjustment;
    } representation;
    // The memcpy below is meaningful only while a member pointer consists of exactly these two
    // words, so another layout stops the build here.
    static_assert(sizeof(member) == sizeof(representation));
    std::memcpy(&representation, &member, sizeof member);
    // Removes the 1 and turns the byte offset into an index. With 8-byte pointers a stored 17
    // gives 16 / 8 = 2.
    return std::ptrdiff_t((representation.pointer - 1) / sizeof(void*));
}

TEST(UI_Vela, VirtualOperationsKeepTheirSlots) {
    struct Case {
        const char* reason;
        std::ptrdiff_t entry;
        std::ptrdiff_t slot;
    } cases[] = {
        {"BindControls", TableEntry(&kryvela::UI_Vela::BindControls), 1},
        {"Destruction", TableEntry(&kryvela::UI_Vela::Destruction), 2},
        {"SetupPostCloseCallback", TableEntry(&kryvela::UI_Vela::SetupPostCloseCallback), 3},
        {"GetLayoutStream", TableEntry(&kryvela::UI_Vela::GetLayoutStream), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // Slots count the destructor once, as slot 0, but it fills entries 0 and 1, so each later
        // function sits one entry further on: BindControls, slot 1, is entry 2. Adding, removing
        // or reordering virtual functions ahead of these four shifts them and fails here.
        EXPECT_EQ(c.entry, c.slot + 1);
    }
}
#endif

// The stream lives only for this call, so whatever the dialog needs from the script later it must
// keep itself. By default the modal run follows the build.
void Parse(kryvela::UI_Vela& dialog, const std::string& script, bool buildOnly = false) {
    std::istringstream stream(script);
    dialog.ParseVelaScript(stream, buildOnly);
}

TEST(UI_Vela, TheModalRunKeepsWhatTheUserChose) {
    struct Case {
        const char* reason;
        std::vector<std::string> clicks;
        int32_t result;
        int64_t index;
    } cases[] = {
        {"confirmed as preset", {"okButton"}, kryui::ui::kModalResultOk, 1},
        {"24 bits, then OK", {"resolution=0", "okButton"}, kryui::ui::kModalResultOk, 0},
        {"the run ends at the first button",
         {"cancelButton", "resolution=0"},
         kryui::ui::kModalResultCancel,
         1},
        {"cancelled", {"cancelButton"}, kryui::ui::kModalResultCancel, 1},
        {"closed without an answer", {}, kryui::ui::kModalResultNone, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // Declared before the dialog, so it is destroyed after it, and the supplier pointer the
        // dialog was given stays valid for the dialog's whole life.
        ScriptedSupplier supplier(c.clicks);
        TestDialog dialog(&supplier, nullptr);
        Parse(dialog, krytest::kOptionsScript);
        EXPECT_EQ(supplier.runs, 1);
        EXPECT_EQ(supplier.shownTitle, u"Targa Options");
        EXPECT_EQ(dialog.binds, 1);
        EXPECT_EQ(dialog.closedAfterBinds, 1);
        ASSERT_TRUE(dialog.GetView());
        EXPECT_EQ(dialog.GetView()->GetModalResult(), c.result);
        // Cancelling does not undo choices. The index is 1 in the cancelled rows because the group
        // was not clicked before the button: in the third row "resolution=0" comes after
        // "cancelButton" and is not played.
        EXPECT_EQ(dialog.group->GetIndex(), c.index);
    }
}

TEST(UI_Vela, ClickingAControlBeforeTheButtonChangesIt) {
    ScriptedSupplier supplier({"rle", "okButton"});
    TestDialog dialog(&supplier, nullptr);
    Parse(dialog, krytest::kOptionsScript);
    auto* rle = dynamic_cast<UI_Checkbox*>(dialog.GetUINodePtr("rle", true).get());
    ASSERT_NE(rle, nullptr);
    // One click must be enough to switch the box on, and binding does not touch it, so the value
    // comes from the user's click alone.
    EXPECT_EQ(rle->GetValue(), kCheckboxOn);
    EXPECT_EQ(dialog.group->GetIndex(), 1);
    EXPECT_EQ(dialog.GetView()->GetModalResult(), kryui::ui::kModalResultOk);
}

TEST(UI_Vela, NodesAreFoundByNameInTheBuiltView) {
    TestDialog dialog(nullptr, nullptr);
    EXPECT_FALSE(dialog.GetUINodePtr("rle", true)) << "nothing before a script is parsed";
    EXPECT_FALSE(dialog.GetView());
    Parse(dialog, krytest::kOptionsScript, true);

    EXPECT_TRUE(dialog.GetUINodePtr("TgaOptions", true));
    // The second argument chooses between a search of the whole tree, with true, and one that
    // stops at the view's direct children, with false.
    EXPECT_TRUE(dialog.GetUINodePtr("rle", false)) << "a child of the view";
    EXPECT_FALSE(dialog.GetUINodePtr("resolution", false)) << "inside the group box";
    EXPECT_TRUE(dialog.GetUINodePtr("resolution", true));
    EXPECT_FALSE(dialog.GetUINodePtr("missing", true));
}

TEST(UI_Vela, BuildOnlyBindsWithoutShowing) {
    // This user would press OK at once, so a result of kModalResultNone shows as well as the run
    // count that no modal run took place.
    ScriptedSupplier supplier({"okButton"});
    TestDialog dialog(&supplier, nullptr);
    Parse(dialog, krytest::kOptionsScript, true);
    EXPECT_EQ(dialog.binds, 1);
    EXPECT_EQ(supplier.runs, 0);
    EXPECT_EQ(dialog.GetView()->GetModalResult(), kryui::ui::kModalResultNone);
}

TEST(UI_Vela, TheViewHangsUnderTheParentUntilTheDialogGoes) {
    RefPtr<UI_Node> parent = MakeRef<UI_Node>("host_window", "host");
    RefPtr<UI_Dialog> view;
    {
        ScriptedSupplier supplier({"okButton"});
        TestDialog dialog(&supplier, parent.get());
        // One reference is the test's own and the other the dialog's, which it takes on
        // construction, before there is any view.
        EXPECT_EQ(parent->GetRefCount(), 2);
        Parse(dialog, krytest::kOptionsScript);
        ASSERT_EQ(parent->GetChildren().size(), 1u);
        // Keeps the first view alive past the second build. Its address therefore cannot be
        // reused, which makes the comparison with the new view reliable, and its parent link can
        // still be examined at the end.
        view = dialog.GetView();
        EXPECT_EQ(parent->GetChildren()[0].get(), view.get());
        EXPECT_EQ(view->GetParent(), parent.get());

        Parse(dialog, krytest::kOptionsScript);
        EXPECT_EQ(parent->GetChildren().size(), 1u) << "a second build replaces the first";
        EXPECT_NE(dialog.GetView(), view);
    }
    // The dialog's destruction at the end of the block must take its view out of the parent and
    // give back its reference to the parent.
    EXPECT_TRUE(parent->GetChildren().empty());
    EXPECT_EQ(parent->GetRefCount(), 1);
    EXPECT_EQ(view->GetParent(), nullptr);
    EXPECT_EQ(view->GetRefCount(), 1) << "only the test holds the old view";
}

TEST(UI_Vela, ErrorsReachTheCallerAndLeaveNothingBuilt) {
    RefPtr<UI_Node> parent = MakeRef<UI_Node>("host_window", "host");
    {
        ScriptedSupplier supplier({"okButton"});
        TestDialog dialog(&supplier, parent.get());
        // The script breaks off inside the parameter list, so the error comes from parsing, before
        // there is a view to bind.
        EXPECT_THROW(Parse(dialog, "layout kryvela_dialog {\nview kry_dialog("),
                     kryvela::ScriptSyntaxError);
        EXPECT_EQ(dialog.binds, 0);
        EXPECT_FALSE(dialog.GetView());

        // The same dialog is used again after the syntax error. This time the script is valid and
        // the error comes from BindControls, so the supplier must not be reached.
        dialog.bindFails = true;
        EXPECT_THROW(Parse(dialog, krytest::kOptionsScript), krycore::config::Error);
        EXPECT_EQ(supplier.runs, 0);
    }
    EXPECT_TRUE(parent->GetChildren().empty());

    // Without a supplier a full parse cannot show the dialog. The error has to name the dialog, so
    // that its reader can tell which one failed.
    TestDialog unsupplied(nullptr, nullptr);
    try {
        Parse(unsupplied, krytest::kOptionsScript);
        FAIL() << "no error raised";
    } catch (const krycore::config::Error& error) {
        EXPECT_NE(std::string(error.what()).find("TgaOptions"), std::string::npos);
    }
}

TEST(UI_Vela, LayoutStreamIsTheScriptUnderTheDialogsName) {
    TestDialog dialog(nullptr, nullptr);
    EXPECT_EQ(dialog.GetLayoutStream(u"TgaOptions"), nullptr);
    Parse(dialog, krytest::kOptionsScript, true);
    auto text = dialog.GetLayoutStream(u"TgaOptions");
    ASSERT_NE(text, nullptr);
    // Building a string from the bare pointer relies on a terminating zero, which the dialog has
    // to add because the script itself has none.
    EXPECT_EQ(std::string(text.get()), krytest::kOptionsScript);
    EXPECT_EQ(dialog.GetLayoutStream(u"Other"), nullptr);
}

}  // namespace
