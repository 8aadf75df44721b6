/*
 * Turns a dialog's node tree into text and answers the dialog by clicking its controls, from a
 * script or from typed lines. Both RunModal methods list the controls with CollectChoices, act
 * through Click and Press, and return with a modal result set, cancelling when the wanted button
 * does not close the dialog. A typed number is an index into that list, so CollectChoices and
 * Renderer::Node must visit the controls in the same order.
 */
#include "tgahost/kit/Suppliers.h"

#include <algorithm>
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

// A further kind of control has to be added here, in Renderer::Node and in Click together, or the
// printed numbers and the list drift apart.
bool IsChoice(const UI_Node& node) {
    return dynamic_cast<const UI_RadioButton*>(&node) != nullptr ||
           dynamic_cast<const UI_Checkbox*>(&node) != nullptr;
}

// The radio buttons and checkboxes in the order in which they stand.
void CollectChoices(UI_Node& node, std::vector<UI_Node*>* choices) {
    // A node goes in before its children, the order in which Renderer::Node hands out numbers.
    if (IsChoice(node)) choices->push_back(&node);
    for (const auto& child : node.GetChildren())
        CollectChoices(*child, choices);
}

bool AllButtons(const UI_Node& node) {
    // Without this test a childless node would pass as a button row and be drawn as an empty line.
    if (node.GetChildren().empty()) return false;
    for (const auto& child : node.GetChildren()) {
        if (dynamic_cast<const UI_Button*>(child.get()) == nullptr) return false;
    }
    return true;
}

using Lines = std::vector<std::string>;

// A group box: its header in the top edge of a frame around its contents.
Lines Framed(const std::string& header, const Lines& inside) {
    // The two extra places leave at least one dash after the header. With header "Mode" and a
    // longest line of 10, width is 10: the top edge gets 10 - 4 - 1 = 5 dashes, and all edges and
    // lines come out 14 long.
    size_t width = header.size() + 2;
    for (const std::string& line : inside)
        width = std::max(width, line.size());
    Lines framed{"+- " + header + " " + std::string(width - header.size() - 1, '-') + "+"};
    for (const std::string& line : inside) {
        framed.push_back("| " + line + std::string(width - line.size(), ' ') + " |");
    }
    framed.push_back(std::string("+") + std::string(width + 2, '-') + "+");
    return framed;
}

// Holds the running number for one drawing. RenderDialog makes a new one each time, so counting
// restarts at 1 and continues across the dialog's top-level children.
struct Renderer {
    bool numbered;
    int nextNumber = 1;

    std::string Number() {
        return numbered ? std::string("[") + std::to_string(nextNumber++) + "] " : "";
    }

    Lines Node(const UI_Node& node) {
        if (auto* radio = dynamic_cast<const UI_RadioButton*>(&node)) {
            return {Number() + (radio->IsSelected() ? "(*) " : "( ) ") + TextOf(node)};
        }
        if (auto* box = dynamic_cast<const UI_Checkbox*>(&node)) {
            return {Number() + (box->GetValue() == kryui::controls::kCheckboxOn ? "[x] " : "[ ] ") +
                    TextOf(node)};
        }
        if (dynamic_cast<const UI_Button*>(&node) != nullptr) return {"< " + TextOf(node) + " >"};
        // Comes before the general walk so that buttons share one line, as in "< OK >  < Cancel
        // >", instead of taking a line each.
        if (AllButtons(node)) {
            std::string row;
            for (const auto& button : node.GetChildren()) {
                row += (row.empty() ? "" : "  ") + std::string("< ") + TextOf(*button) + " >";
            }
            return {row};
        }
        Lines inside;
        for (const auto& child : node.GetChildren()) {
            Lines more = Node(*child);
            inside.insert(inside.end(), more.begin(), more.end());
        }
        // A node without text only groups its children, so their lines pass upward with no frame.
        if (node.GetText().empty()) return inside;
        return Framed(TextOf(node), inside);
    }
};

void Click(UI_Node& node) {
    if (auto* radio = dynamic_cast<UI_RadioButton*>(&node)) radio->Click();
    if (auto* box = dynamic_cast<UI_Checkbox*>(&node)) box->Click();
}

// True when the button closed the dialog.
bool Press(UI_Dialog& dialog, bool confirm) {
    // A missing button is not an error here: the modal result stays as it was, and the caller sees
    // the same false as for a button that did nothing.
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
    Renderer renderer{numbered};
    std::string title = TextOf(dialog);
    std::string text = title + "\n" + std::string(title.size(), '=') + "\n";
    // Starts from the children, because the dialog's own text is already the title and would
    // otherwise appear again as a frame header.
    for (const auto& child : dialog.GetChildren()) {
        for (const std::string& line : renderer.Node(*child))
            text += "  " + line + "\n";
    }
    return text;
}

void ScriptedSupplier::RunModal(UI_Dialog& dialog) const {
    // The method is const, so what it records lives in mutable members. Problems add up over
    // several runs, while shownAtOpen_ holds the latest opening.
    ++runs_;
    shownAtOpen_ = RenderDialog(dialog, false);
    // Gathered once before the first click and not owned, so the nodes must stay alive until the
    // choices are done.
    std::vector<UI_Node*> controls;
    CollectChoices(dialog, &controls);
    for (const ScriptedChoice& choice : choices_) {
        UI_Node* found = nullptr;
        for (UI_Node* control : controls) {
            // An empty name would match the first control that has no name or no text, so it is
            // reported as not found instead.
            if (choice.control.empty()) break;
            // The first match wins: of two controls showing the same text, the later one can be
            // reached only by its name.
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
            // Clicks only when the state differs, so asking for a tick on a box already ticked
            // leaves it alone and the script need not know how the dialog opened.
            if ((box->GetValue() == kryui::controls::kCheckboxOn) != *choice.tick) box->Click();
        } else {
            // Also taken by a radio button whose choice carries a tick; the tick's value is then
            // ignored.
            Click(*found);
        }
    }
    // Reached even when some choices were not found, so a faulty script still gets the dialog
    // closed.
    if (!Press(dialog, confirm_)) {
        problems_.push_back(std::string("the ") + (confirm_ ? "OK" : "Cancel") +
                            " button did not close the dialog");
        CloseUnanswered(dialog);
    }
}

void TerminalSupplier::RunModal(UI_Dialog& dialog) const {
    std::vector<UI_Node*> controls;
    CollectChoices(dialog, &controls);
    // Redraws after each answer, so the person sees the effect of a click before confirming. A
    // dialog that already has a result is not drawn.
    while (dialog.GetModalResult() == kryui::ui::kModalResultNone) {
        out_ << "\n" << RenderDialog(dialog, true);
        out_ << "\nType the number of your choice and press Enter to change it; press Enter alone "
                "(or type 'o') to confirm, 'c' to cancel: "
             << std::flush;
        std::string answer;
        if (!std::getline(in_, answer)) {
            CloseUnanswered(dialog);
            break;
        }
        // Drops the carriage return of a Windows line ending and trailing spaces; a line of spaces
        // alone therefore confirms.
        while (!answer.empty() && (answer.back() == '\r' || answer.back() == ' '))
            answer.pop_back();
        const bool confirm = answer.empty() || answer == "o" || answer == "O";
        if (confirm || answer == "c" || answer == "C" || answer == "q" || answer == "Q") {
            if (!Press(dialog, confirm)) {
                out_ << "The dialog has no " << (confirm ? "OK" : "Cancel")
                     << " button; it is closed unanswered.\n";
                // Sets the result that ends the loop; otherwise the same question would come back.
                CloseUnanswered(dialog);
            }
        } else {
            size_t number = 0;
            for (char c : answer) {
                // Zero stands for no valid choice, as with "2x". Stopping once the number exceeds
                // the list keeps long input from overflowing: with 5 controls, "123" gives 1, then
                // 12, and is dropped at the 3.
                if (c < '0' || c > '9' || number > controls.size()) {
                    number = 0;
                    break;
                }
                number = number * 10 + size_t(c - '0');
            }
            // The range is tested again because the last digit can still pass the end: with 5
            // controls, "12" leaves the loop as 12. Printed numbers start at 1, so "3" clicks
            // controls[2].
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
