// The host's ways of showing a dialog: scripted clicks from a list of choices, or a person at a
// terminal answering a text rendering of the dialog with the keyboard.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "platform/kry/SupplierInterface.h"
#include "platform/kry/UI_Node.h"

namespace tgahost {

// The dialog's node tree as text: its title, group boxes with their headers, radio buttons
// "(*)" or "( )", checkboxes "[x]" or "[ ]", and the row of buttons. With `numbered`, each
// radio button and checkbox carries the number by which a person picks it, from 1.
std::string RenderDialog(const kryui::ui::UI_Dialog& dialog, bool numbered);

struct ScriptedChoice {
    std::string control;            // a radio button or checkbox, by its name or the text it shows
    std::optional<bool> tick = {};  // a checkbox: ticked or clear; empty: one click
};

// Clicks the choices in turn, then OK or Cancel.
class ScriptedSupplier : public kryui::pixkit::SupplierInterface {
  public:
    ScriptedSupplier(std::vector<ScriptedChoice> choices, bool confirm)
        : choices_(std::move(choices)), confirm_(confirm) {}

    void RunModal(kryui::ui::UI_Dialog& dialog) const override;

    // What the dialog showed when it opened, before any click.
    const std::string& shownAtOpen() const { return shownAtOpen_; }
    int runs() const { return runs_; }
    // Choices that named no control, a button that did not close the dialog.
    const std::vector<std::string>& problems() const { return problems_; }

  private:
    std::vector<ScriptedChoice> choices_;
    bool confirm_;
    mutable std::string shownAtOpen_;
    mutable int runs_ = 0;
    mutable std::vector<std::string> problems_;
};

// Draws the dialog on `out` and reads the person's answers from `in`, one a line: a number
// changes that control, an empty line or "o" confirms, "c" or "q" cancels. The end of the input
// cancels.
class TerminalSupplier : public kryui::pixkit::SupplierInterface {
  public:
    TerminalSupplier(std::istream& in, std::ostream& out) : in_(in), out_(out) {}

    void RunModal(kryui::ui::UI_Dialog& dialog) const override;

  private:
    std::istream& in_;
    std::ostream& out_;
};

}  // namespace tgahost
