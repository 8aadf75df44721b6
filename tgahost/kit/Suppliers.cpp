#include "tgahost/kit/Suppliers.h"

#include <istream>
#include <ostream>

#include "platform/kry/KryCore.h"
#include "platform/kry/UI_Controls.h"

namespace tgahost {
namespace {

using kryui::controls::UI_Button;
using kryui::controls::UI_Checkbox;
using kryui::controls::UI_RadioButton;
using kryui::ui::UI_Dialog;
using kryui::ui::UI_Node;

std::string TextOf(const UI_Node& node) {
    return krycore::string::UTF16ToUTF8(node.GetText());
}

bool IsChoice(const UI_Node& node) {
    return dynamic_cast<const UI_RadioButton*>(&node) != nullptr ||
           dynamic_cast<const UI_Checkbox*>(&node) != nullptr;
}

// The radio buttons and checkboxes in the order in which they stand.
void CollectChoices(UI_Node& node, std::vector<UI_Node*>* choices) {
    if (IsChoice(node)) choices->push_back(&node);
    for (const auto& child : node.GetChildren())
        CollectChoices(*child, choices);
}

bool AllButtons(const UI_Node& node) {
    if (node.GetChildren().empty()) return false;
    for (const auto& child : node.GetChildren()) {
        if (dynamic_cast<const UI_Button*>(child.get()) == nullptr) return false;
    }
    return true;
}

struct Renderer {
    bool numbered;
    int nextNumber = 1;
    std::string text;

    void Line(int depth, const std::string& line) {
        text += std::string(2 * depth, ' ') + line + "\n";
    }

    std::string Number() { return numbered ? "[" + std::to_string(nextNumber++) + "] " : ""; }

    void Node(const UI_Node& node, int depth) {
        if (auto* radio = dynamic_cast<const UI_RadioButton*>(&node)) {
            Line(depth, Number() + (radio->IsSelected() ? "(*) " : "( ) ") + TextOf(node));
            return;
        }
        if (auto* box = dynamic_cast<const UI_Checkbox*>(&node)) {
            Line(depth, Number() +
                            (box->GetValue() == kryui::controls::kCheckboxOn ? "[x] " : "[ ] ") +
                            TextOf(node));
            return;
        }
        if (dynamic_cast<const UI_Button*>(&node) != nullptr) {
            Line(depth, "< " + TextOf(node) + " >");
            return;
        }
        if (AllButtons(node)) {
            std::string row;
            for (const auto& button : node.GetChildren()) {
                row += (row.empty() ? "" : "  ") + std::string("< ") + TextOf(*button) + " >";
            }
            Line(depth, row);
            return;
        }
        int inner = depth;
        if (!node.GetText().empty()) {
            Line(depth, TextOf(node));
            ++inner;
        }
        for (const auto& child : node.GetChildren())
            Node(*child, inner);
    }
};

void Click(UI_Node& node) {
    if (auto* radio = dynamic_cast<UI_RadioButton*>(&node)) radio->Click();
    if (auto* box = dynamic_cast<UI_Checkbox*>(&node)) box->Click();
}

// True when the button closed the dialog.
bool Press(UI_Dialog& dialog, bool confirm) {
    const auto& button = confirm ? dialog.GetOkButton() : dialog.GetCancelButton();
    if (button) button->Click();
    return dialog.GetModalResult() != kryui::ui::kModalResultNone;
}

// A dialog whose button cannot close it is closed as a window is: cancelled.
void CloseUnanswered(UI_Dialog& dialog) {
    dialog.SetModalResult(kryui::ui::kModalResultCancel);
}

}  // namespace

std::string RenderDialog(const UI_Dialog& dialog, bool numbered) {
    Renderer renderer;
    renderer.numbered = numbered;
    std::string title = TextOf(dialog);
    renderer.text = title + "\n" + std::string(title.size(), '=') + "\n";
    for (const auto& child : dialog.GetChildren())
        renderer.Node(*child, 1);
    return renderer.text;
}

void ScriptedSupplier::RunModal(UI_Dialog& dialog) const {
    ++runs_;
    shownAtOpen_ = RenderDialog(dialog, false);
    std::vector<UI_Node*> controls;
    CollectChoices(dialog, &controls);
    for (const ScriptedChoice& choice : choices_) {
        UI_Node* found = nullptr;
        for (UI_Node* control : controls) {
            if (control->GetName() == choice.control || TextOf(*control) == choice.control) {
                found = control;
                break;
            }
        }
        if (found == nullptr) {
            problems_.push_back("no control '" + choice.control + "'");
            continue;
        }
        auto* box = dynamic_cast<UI_Checkbox*>(found);
        if (choice.tick && box != nullptr) {
            if ((box->GetValue() == kryui::controls::kCheckboxOn) != *choice.tick) box->Click();
        } else {
            Click(*found);
        }
    }
    if (!Press(dialog, confirm_)) {
        problems_.push_back(std::string("the ") + (confirm_ ? "OK" : "Cancel") +
                            " button did not close the dialog");
        CloseUnanswered(dialog);
    }
}

void TerminalSupplier::RunModal(UI_Dialog& dialog) const {
    std::vector<UI_Node*> controls;
    CollectChoices(dialog, &controls);
    while (dialog.GetModalResult() == kryui::ui::kModalResultNone) {
        out_ << "\n" << RenderDialog(dialog, true);
        out_ << "\nA number changes that choice; Enter or 'o' confirms, 'c' cancels: "
             << std::flush;
        std::string answer;
        if (!std::getline(in_, answer)) {
            CloseUnanswered(dialog);
            break;
        }
        while (!answer.empty() && (answer.back() == '\r' || answer.back() == ' '))
            answer.pop_back();
        const bool confirm = answer.empty() || answer == "o" || answer == "O";
        if (confirm || answer == "c" || answer == "C" || answer == "q" || answer == "Q") {
            if (!Press(dialog, confirm)) {
                out_ << "The dialog has no " << (confirm ? "OK" : "Cancel")
                     << " button; it is closed unanswered.\n";
                CloseUnanswered(dialog);
            }
        } else {
            size_t number = 0;
            for (char c : answer) {
                if (c < '0' || c > '9' || number > controls.size()) {
                    number = 0;
                    break;
                }
                number = number * 10 + size_t(c - '0');
            }
            if (number >= 1 && number <= controls.size()) {
                Click(*controls[number - 1]);
            } else {
                out_ << "No choice '" << answer << "'.\n";
            }
        }
    }
    out_ << "\n";
}

}  // namespace tgahost
