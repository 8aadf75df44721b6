/*
 * Gives the controls their behaviour on a click. A button sets the modal result of the dialog
 * above it, a radio button sets the index of its group, and a checkbox changes its own value.
 * Buttons and radio buttons find their target through parent links, so a click without one does
 * nothing. Radio buttons store no selected state but compare their position with the group's
 * index.
 */
#include "platform/kry/UI_Controls.h"

namespace kryui::controls {

namespace {

template <typename T>
T* FindAncestor(const UI_Node* node) {
    // Starts at the parent, so the node itself cannot match, and the nearest ancestor of the type
    // wins.
    for (UI_Node* up = node->GetParent(); up != nullptr; up = up->GetParent()) {
        if (auto* found = dynamic_cast<T*>(up)) return found;
    }
    return nullptr;
}

}  // namespace

UI_Button::UI_Button(std::string name, UTF16String text) : UI_Node("kry_button", std::move(name)) {
    SetText(std::move(text));
}

UI_Button::~UI_Button() = default;

void UI_Button::Click() {
    ui::UI_Dialog* dialog = FindAncestor<ui::UI_Dialog>(this);
    if (dialog == nullptr) return;
    // Compares the objects, not their names. A button that is neither of the dialog's two leaves
    // the modal result alone.
    if (dialog->GetOkButton().get() == this) {
        dialog->SetModalResult(ui::kModalResultOk);
    } else if (dialog->GetCancelButton().get() == this) {
        dialog->SetModalResult(ui::kModalResultCancel);
    }
}

UI_RadioGroup::UI_RadioGroup(std::string name)
    : UI_Node("kry_radio_button_group", std::move(name)) {}

UI_RadioGroup::~UI_RadioGroup() = default;

int64_t UI_RadioGroup::GetButtonCount() const {
    int64_t count = 0;
    for (const auto& child : GetChildren()) {
        if (dynamic_cast<const UI_RadioButton*>(child.get()) != nullptr) ++count;
    }
    return count;
}

void UI_RadioGroup::SetIndex(int64_t index) {
    // With three buttons, 2 is kept while 3 becomes -1, which means no selection. The buttons must
    // be added first: in an empty group every index turns into -1.
    index_ = index >= 0 && index < GetButtonCount() ? index : -1;
}

UI_RadioButton::UI_RadioButton(std::string name, UTF16String text)
    : UI_Node("kry_radio_button", std::move(name)) {
    SetText(std::move(text));
}

UI_RadioButton::~UI_RadioButton() = default;

int64_t UI_RadioButton::GetPosition() const {
    const auto* group = dynamic_cast<const UI_RadioGroup*>(GetParent());
    if (group == nullptr) return -1;
    int64_t position = 0;
    for (const auto& child : group->GetChildren()) {
        if (child.get() == this) return position;
        // Only radio buttons advance the position, matching GetButtonCount, so other children
        // between them do not shift it.
        if (dynamic_cast<const UI_RadioButton*>(child.get()) != nullptr) ++position;
    }
    return -1;
}

bool UI_RadioButton::IsSelected() const {
    const auto* group = dynamic_cast<const UI_RadioGroup*>(GetParent());
    // A button in a group has a position of 0 or more, so an index of -1 selects none.
    return group != nullptr && group->GetIndex() == GetPosition();
}

void UI_RadioButton::Click() {
    auto* group = dynamic_cast<UI_RadioGroup*>(GetParent());
    if (group != nullptr) group->SetIndex(GetPosition());
}

UI_Checkbox::UI_Checkbox(std::string name, UTF16String text)
    : UI_Node("kry_checkbox", std::move(name)) {
    SetText(std::move(text));
}

UI_Checkbox::~UI_Checkbox() = default;

void UI_Checkbox::Click() {
    // Any value other than kCheckboxOn turns into kCheckboxOn.
    value_ = value_ == kCheckboxOn ? kCheckboxOff : kCheckboxOn;
}

}  // namespace kryui::controls
