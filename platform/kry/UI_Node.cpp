/*
 * Keeps a dialog's widgets as a tree with two-way links: counted references lead down to the
 * children, plain pointers lead up to the parent. AddChild and RemoveChild change both directions
 * together, and the searches go down from the node they are called on. The dialog holds its two
 * closing buttons separately from the tree.
 */
#include "platform/kry/UI_Node.h"

#include <algorithm>

#include "platform/kry/UI_Controls.h"

namespace kryui::ui {

UI_Node::UI_Node(std::string kind, std::string name)
    : kind_(std::move(kind)), name_(std::move(name)) {}

UI_Node::~UI_Node() {
    // A child that something else still holds must not point at a freed parent.
    for (const RefPtr<UI_Node>& child : children_)
        child->parent_ = nullptr;
}

// The result points into properties_, so a later SetProperty on this node can change the value or,
// by adding a key, leave the pointer dangling.
const std::string* UI_Node::FindProperty(std::string_view key) const {
    for (const Property& property : properties_) {
        if (property.key == key) return &property.value;
    }
    return nullptr;
}

void UI_Node::SetProperty(std::string key, std::string value) {
    for (Property& property : properties_) {
        if (property.key == key) {
            property.value = std::move(value);
            return;
        }
    }
    properties_.push_back({std::move(key), std::move(value)});
}

void UI_Node::AddChild(RefPtr<UI_Node> child) {
    if (!child) return;
    // A node under itself would hold itself alive and make every search endless.
    for (const UI_Node* up = this; up != nullptr; up = up->parent_) {
        if (up == child.get()) return;
    }
    // Taking the node from its old parent may drop that parent's reference; ours keeps it.
    if (child->parent_ != nullptr) child->parent_->RemoveChild(child.get());
    // This must follow RemoveChild, which clears parent_. Adding a node again to its present
    // parent moves it to the end.
    child->parent_ = this;
    children_.push_back(std::move(child));
}

void UI_Node::RemoveChild(UI_Node* child) {
    auto found = std::find_if(children_.begin(), children_.end(),
                              [child](const RefPtr<UI_Node>& held) { return held.get() == child; });
    if (found == children_.end()) return;
    // The list may hold the last reference, so this one keeps the node alive until its parent_ is
    // cleared.
    RefPtr<UI_Node> keep = std::move(*found);
    children_.erase(found);
    keep->parent_ = nullptr;
}

RefPtr<UI_Node> UI_Node::FindNode(std::string_view name, bool recursive) const {
    if (name.empty()) return {};
    if (name_ == name) return RefPtr<UI_Node>(const_cast<UI_Node*>(this));
    for (const RefPtr<UI_Node>& child : children_) {
        if (recursive) {
            if (RefPtr<UI_Node> found = child->FindNode(name, true)) return found;
        } else if (child->name_ == name) {
            return child;
        }
    }
    return {};
}

UI_Dialog::UI_Dialog(std::string name) : UI_Node("kry_dialog", std::move(name)) {}

UI_Dialog::~UI_Dialog() = default;

void UI_Dialog::SetButtons(RefPtr<controls::UI_Button> ok, RefPtr<controls::UI_Button> cancel) {
    okButton_ = std::move(ok);
    cancelButton_ = std::move(cancel);
}

}  // namespace kryui::ui
