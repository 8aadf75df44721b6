// The node tree of a built dialog. Every widget of a layout is a counted node with the kind
// that the script gave it, the name by which code finds it, the text it shows, the remaining
// parameters of the script, and its children in the order in which they stand. A parent holds
// its children; a child knows its parent without holding it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/kry/CountedRef.h"
#include "platform/kry/KryApi.h"
#include "platform/kry/KryCore.h"

namespace kryui::controls {
class UI_Button;
}

namespace kryui::ui {

using krycore::string::UTF16String;
using krycore::utility::RefPtr;

class KRY_API UI_Node : public krycore::utility::RefCounted {
  public:
    struct Property {
        std::string key;
        std::string value;  // a text, a symbol or a bare word, without its quotes
    };

    UI_Node(std::string kind, std::string name);

    const std::string& GetKind() const { return kind_; }  // "kry_groupbox", ...
    const std::string& GetName() const { return name_; }  // empty for an unnamed node
    const UTF16String& GetText() const { return text_; }
    void SetText(UTF16String text) { text_ = std::move(text); }

    // Null when the script did not give the parameter.
    const std::string* FindProperty(std::string_view key) const;
    void SetProperty(std::string key, std::string value);
    const std::vector<Property>& GetProperties() const { return properties_; }

    UI_Node* GetParent() const { return parent_; }
    const std::vector<RefPtr<UI_Node>>& GetChildren() const { return children_; }
    // A node has one parent: one that has one already is taken from it first. The node itself
    // or one above it is not added.
    void AddChild(RefPtr<UI_Node> child);
    // Does nothing when `child` is not a child of this node.
    void RemoveChild(UI_Node* child);

    // This node or, when `recursive`, any node below it (depth first, in order); otherwise
    // this node or one of its children. Empty when no node has that name; an empty name finds
    // nothing.
    RefPtr<UI_Node> FindNode(std::string_view name, bool recursive) const;

  protected:
    ~UI_Node() override;

  private:
    std::string kind_;
    std::string name_;
    UTF16String text_;
    std::vector<Property> properties_;
    UI_Node* parent_ = nullptr;
    std::vector<RefPtr<UI_Node>> children_;
};

inline constexpr int32_t kModalResultNone = 0;    // not closed yet, or closed with no answer
inline constexpr int32_t kModalResultOk = 1;      // confirmed with its OK button
inline constexpr int32_t kModalResultCancel = 2;  // cancelled, or closed by the user

// The dialog window: the root of a built layout, with the buttons that end its modal run.
class KRY_API UI_Dialog : public UI_Node {
  public:
    explicit UI_Dialog(std::string name);

    // Names the button that confirms and the one that cancels; both references pass to the
    // dialog, and either may be empty.
    void SetButtons(RefPtr<controls::UI_Button> ok, RefPtr<controls::UI_Button> cancel);
    const RefPtr<controls::UI_Button>& GetOkButton() const { return okButton_; }
    const RefPtr<controls::UI_Button>& GetCancelButton() const { return cancelButton_; }

    // Ends the modal run with this result; a supplier that shows the dialog stops showing it
    // once the result is no longer kModalResultNone.
    void SetModalResult(int32_t result) { modalResult_ = result; }
    int32_t GetModalResult() const { return modalResult_; }

  protected:
    ~UI_Dialog() override;

  private:
    RefPtr<controls::UI_Button> okButton_;
    RefPtr<controls::UI_Button> cancelButton_;
    int32_t modalResult_ = kModalResultNone;
};

}  // namespace kryui::ui
