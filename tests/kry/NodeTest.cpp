/*
 * Checks the node tree of a dialog and the controls built on it. A parent holds a counted
 * reference to its children, while a child's link to its parent adds no count, so dropping the
 * last outside reference to a parent frees it. Clicks work through these relations: a radio button
 * changes the index of its group, and a button sets the result of the dialog it was named to.
 */
#include <gtest/gtest.h>

#include "platform/kry/UI_Controls.h"
#include "platform/kry/UI_Node.h"

namespace {

using krycore::utility::MakeRef;
using krycore::utility::RefPtr;
using namespace kryui::controls;
using namespace kryui::ui;

TEST(UI_Node, ChildrenKnowTheirParentAndMoveWhole) {
    RefPtr<UI_Node> first = MakeRef<UI_Node>("kry_groupbox", "first");
    RefPtr<UI_Node> second = MakeRef<UI_Node>("kry_groupbox", "second");
    RefPtr<UI_Node> child = MakeRef<UI_Node>("kry_groupbox", "child");

    first->AddChild(child);
    EXPECT_EQ(child->GetParent(), first.get());
    // One count is the test's own, the other is held by the child list of first.
    EXPECT_EQ(child->GetRefCount(), 2);

    // Adding to a new parent takes the child out of the old one. The count stays at 2 because one
    // list entry replaces the other.
    second->AddChild(child);
    EXPECT_TRUE(first->GetChildren().empty());
    EXPECT_EQ(child->GetParent(), second.get());
    EXPECT_EQ(child->GetRefCount(), 2);

    // Removing a node from a parent that no longer holds it must leave its link to second
    // untouched.
    first->RemoveChild(child.get());
    EXPECT_EQ(child->GetParent(), second.get());
    second->RemoveChild(child.get());
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_EQ(child->GetRefCount(), 1);

    // A node that held a reference to itself could never reach a count of 0, so the call is
    // ignored.
    child->AddChild(child);
    EXPECT_TRUE(child->GetChildren().empty());

    first->AddChild(child);
    // This would close a ring of counted references, in which neither node could be freed. The
    // call changes nothing, and first stays without a parent.
    child->AddChild(first);
    EXPECT_TRUE(child->GetChildren().empty()) << "a node is not put under its own child";
    EXPECT_EQ(first->GetParent(), nullptr);
}

TEST(UI_Node, AChildThatOutlivesItsParentForgetsIt) {
    RefPtr<UI_Node> parent = MakeRef<UI_Node>("kry_groupbox", "parent");
    RefPtr<UI_Node> child = MakeRef<UI_Node>("kry_checkbox", "child");
    parent->AddChild(child);
    // This frees the parent while the child lives on through the test's reference. The child's
    // link must be cleared, or it would point at freed memory.
    parent.reset();
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_EQ(child->GetRefCount(), 1);
}

TEST(UI_Node, FindNodeByName) {
    RefPtr<UI_Node> root = MakeRef<UI_Node>("kry_dialog", "root");
    // Left unnamed so that the search for an empty name has a node it could wrongly match.
    RefPtr<UI_Node> box = MakeRef<UI_Node>("kry_groupbox", "");
    RefPtr<UI_Node> deep = MakeRef<UI_Node>("kry_checkbox", "deep");
    RefPtr<UI_Node> near = MakeRef<UI_Node>("kry_checkbox", "near");
    box->AddChild(deep);
    root->AddChild(box);
    root->AddChild(near);

    struct Case {
        const char* reason;
        const char* name;
        // Without it the search still covers the node itself and its direct children.
        bool recursive;
        UI_Node* found;
    } cases[] = {
        {"the node itself", "root", false, root.get()},
        {"a child", "near", false, near.get()},
        {"a grandchild only when recursive", "deep", false, nullptr},
        {"a grandchild", "deep", true, deep.get()},
        {"names are matched exactly", "Near", true, nullptr},
        {"an empty name finds no unnamed node", "", true, nullptr},
        {"unknown name", "missing", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        RefPtr<UI_Node> found = root->FindNode(c.name, c.recursive);
        EXPECT_EQ(found.get(), c.found);
    }
}

TEST(UI_Node, PropertiesAreKeptByKey) {
    RefPtr<UI_Node> node = MakeRef<UI_Node>("kry_groupbox", "");
    node->SetProperty("placement", "place_row");
    // Setting a key again replaces its value, so one property remains.
    node->SetProperty("placement", "place_column");
    ASSERT_NE(node->FindProperty("placement"), nullptr);
    EXPECT_EQ(*node->FindProperty("placement"), "place_column");
    EXPECT_EQ(node->GetProperties().size(), 1u);
    EXPECT_EQ(node->FindProperty("horizontal"), nullptr);
}

TEST(UI_RadioGroup, IndexSelectsAButtonOrNone) {
    RefPtr<UI_RadioGroup> group = MakeRef<UI_RadioGroup>("resolution");
    EXPECT_EQ(group->GetIndex(), -1);
    RefPtr<UI_RadioButton> buttons[] = {MakeRef<UI_RadioButton>("", u"24"),
                                        MakeRef<UI_RadioButton>("", u"32")};
    for (const auto& button : buttons)
        group->AddChild(button);

    struct Case {
        const char* reason;
        int64_t set;
        int64_t got;
    } cases[] = {
        {"first button", 0, 0},
        {"second button", 1, 1},
        {"none", -1, -1},
        {"beyond the last button selects none", 2, -1},
        {"far negative selects none", INT64_MIN, -1},
    };
    // The group keeps its state between cases: "none" starts with the second button selected and
    // has to clear it. With two buttons the valid indices are 0 and 1, so 2 reads back as -1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        group->SetIndex(c.set);
        EXPECT_EQ(group->GetIndex(), c.got);
        EXPECT_EQ(group->GetIndex(), c.got) << "reading back changes nothing";
        EXPECT_EQ(buttons[0]->IsSelected(), c.got == 0);
        EXPECT_EQ(buttons[1]->IsSelected(), c.got == 1);
    }

    buttons[1]->Click();
    EXPECT_EQ(group->GetIndex(), 1);
    buttons[0]->Click();
    EXPECT_EQ(group->GetIndex(), 0);

    RefPtr<UI_RadioButton> loose = MakeRef<UI_RadioButton>("", u"loose");
    // Without a group the button has no position, and a click does not select it.
    loose->Click();
    EXPECT_EQ(loose->GetPosition(), -1);
    EXPECT_FALSE(loose->IsSelected());
}

TEST(UI_Checkbox, KeepsAnyValueAndAClickTicksOrClears) {
    RefPtr<UI_Checkbox> box = MakeRef<UI_Checkbox>("rle", u"RLE Compression");
    EXPECT_EQ(box->GetValue(), kCheckboxOff);
    // SetValue stores the number as given, neither clamping nor refusing it.
    box->SetValue(static_cast<CheckboxValue>(7));
    EXPECT_EQ(box->GetValue(), 7);

    struct Case {
        const char* reason;
        CheckboxValue before;
        CheckboxValue after;
    } cases[] = {
        {"clear becomes ticked", kCheckboxOff, kCheckboxOn},
        {"ticked becomes clear", kCheckboxOn, kCheckboxOff},
        {"mixed becomes ticked", kCheckboxMixed, kCheckboxOn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        box->SetValue(c.before);
        // A click clears only a ticked box; a mixed one becomes ticked, so clicking does not lead
        // back to mixed.
        box->Click();
        EXPECT_EQ(box->GetValue(), c.after);
    }
}

TEST(UI_Dialog, OnlyItsOwnButtonsEndTheModalRun) {
    RefPtr<UI_Dialog> dialog = MakeRef<UI_Dialog>("TgaOptions");
    RefPtr<UI_Node> row = MakeRef<UI_Node>("kry_ok_cancel_row", "");
    RefPtr<UI_Button> ok = MakeRef<UI_Button>("okButton", u"OK");
    RefPtr<UI_Button> cancel = MakeRef<UI_Button>("cancelButton", u"Cancel");
    row->AddChild(ok);
    row->AddChild(cancel);
    dialog->AddChild(row);

    ok->Click();
    EXPECT_EQ(dialog->GetModalResult(), kModalResultNone) << "buttons not named yet";

    dialog->SetButtons(ok, cancel);
    // The references are the test's, the row's and one taken by the dialog in SetButtons.
    EXPECT_EQ(ok->GetRefCount(), 3);
    cancel->Click();
    EXPECT_EQ(dialog->GetModalResult(), kModalResultCancel);
    // A later click replaces the result already set, here Cancel with OK.
    ok->Click();
    EXPECT_EQ(dialog->GetModalResult(), kModalResultOk);

    // It shares the name and text of the OK button but was never given to the dialog, so matching
    // by name alone would fail here. The result is cleared first because OK is still set from
    // above.
    RefPtr<UI_Button> stranger = MakeRef<UI_Button>("okButton", u"OK");
    dialog->SetModalResult(kModalResultNone);
    stranger->Click();
    EXPECT_EQ(dialog->GetModalResult(), kModalResultNone);
}

}  // namespace
