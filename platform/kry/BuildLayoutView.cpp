/*
 * Turns one view of a parsed layout script into a tree of UI nodes. BuildLayoutView picks the view
 * and hands it to a fresh Builder, whose View makes the dialog and whose Widget makes the nodes
 * below it, recursing through Children. For each node the parameters are checked first, then the
 * node is made under its claimed identifier, then its text and properties are set, and its
 * children are built last. Input that breaks a rule checked here raises ScriptSyntaxError with a
 * script line, and the partly built tree is released as the RefPtrs unwind.
 */
#include <set>
#include <string>

#include "platform/kry/UI_Controls.h"
#include "platform/kry/VelaScript.h"

namespace kryvela {

namespace {

using krycore::string::UTF16String;
using krycore::utility::MakeRef;
using krycore::utility::RefPtr;
using kryui::ui::UI_Node;

constexpr std::string_view kLayoutKind = "kryvela_dialog";
constexpr std::string_view kViewKind = "kry_dialog";

// Returns the first match, or null when the key is absent. The pointer leads into the widget's own
// parameter list and is good only while that list stays unchanged.
const ScriptParameter* FindParameter(const ScriptWidget& widget, std::string_view key) {
    for (const ScriptParameter& parameter : widget.parameters) {
        if (parameter.key == key) return &parameter;
    }
    return nullptr;
}

// Puts the quotes of the value's form back around its text, so that an error can show which form
// was found: the text OK gives "OK" as a text, 'OK' as a symbol and a bare OK as a word.
std::string DescribeValue(const ScriptValue& value) {
    switch (value.form) {
        case ScriptValue::Form::kText:
            return "\"" + value.text + "\"";
        case ScriptValue::Form::kSymbol:
            return "'" + value.text + "'";
        case ScriptValue::Form::kWord:
            break;
    }
    return value.text;
}

class Builder {
  public:
    // The root is made only here. Widget does not know kry_dialog, so a dialog nested inside a
    // view ends in its error for unknown kinds.
    RefPtr<kryui::ui::UI_Dialog> View(const ScriptWidget& widget) {
        if (widget.kind != kViewKind) {
            throw ScriptSyntaxError(widget.line, "the view kind kry_dialog", widget.kind);
        }
        CheckParameters(widget);
        auto view = MakeRef<kryui::ui::UI_Dialog>(Identifier(widget));
        Finish(*view, widget);
        Children(*view, widget);
        return view;
    }

  private:
    RefPtr<UI_Node> Widget(const ScriptWidget& widget, const UI_Node& parent) {
        CheckParameters(widget);
        // The two sides must agree, which checks both directions at once: a kry_checkbox directly
        // in a group gives true against false, and a kry_radio_button outside one gives false
        // against true. Only the direct parent counts, because a radio button looks for its group
        // no further up than that.
        const bool inGroup = dynamic_cast<const kryui::controls::UI_RadioGroup*>(&parent);
        if (inGroup != (widget.kind == "kry_radio_button")) {
            throw ScriptSyntaxError(widget.line,
                                    inGroup ? "only kry_radio_button in a kry_radio_button_group"
                                            : "kry_radio_button only in a kry_radio_button_group",
                                    widget.kind);
        }
        RefPtr<UI_Node> node;
        bool container = false;
        if (widget.kind == "kry_groupbox") {
            node = MakeRef<UI_Node>(widget.kind, Identifier(widget));
            container = true;
        } else if (widget.kind == "kry_radio_button_group") {
            node = MakeRef<kryui::controls::UI_RadioGroup>(Identifier(widget));
            container = true;
        } else if (widget.kind == "kry_radio_button") {
            // The text starts empty; Finish sets it later from the name parameter, if there is
            // one.
            node = MakeRef<kryui::controls::UI_RadioButton>(Identifier(widget), UTF16String());
        } else if (widget.kind == "kry_checkbox") {
            node = MakeRef<kryui::controls::UI_Checkbox>(Identifier(widget), UTF16String());
        } else if (widget.kind == "kry_ok_cancel_row") {
            // The row already has its two buttons when it comes back. It is not marked as a
            // container, so a script cannot give it a body of its own.
            node = ButtonRow(widget);
        } else {
            throw ScriptSyntaxError(widget.line, "a widget kind this library builds", widget.kind);
        }
        if (widget.hasBody && !container) {
            throw ScriptSyntaxError(widget.line,
                                    "';' after a " + widget.kind +
                                        ", which holds no "
                                        "widgets",
                                    "'{'");
        }
        Finish(*node, widget);
        Children(*node, widget);
        return node;
    }

    // The row's buttons carry fixed names, by which a dialog binds them.
    RefPtr<UI_Node> ButtonRow(const ScriptWidget& widget) {
        auto row = MakeRef<UI_Node>(widget.kind, Identifier(widget));
        // The first element spells out std::pair so that the element type of the list can be
        // deduced; the second is then converted to that type.
        for (auto [name, text] : {std::pair{"okButton", u"OK"}, {"cancelButton", u"Cancel"}}) {
            // The fixed names go through the same check as identifiers. A second row in one view
            // is therefore an error, as is a widget with the identifier okButton, whichever of the
            // two comes later.
            Claim(name, widget.line);
            row->AddChild(MakeRef<kryui::controls::UI_Button>(name, text));
        }
        return row;
    }

    // Widget finishes a child with its whole subtree before AddChild attaches it. The child has no
    // parent link until then, so the parent is passed along for the radio group check.
    void Children(UI_Node& node, const ScriptWidget& widget) {
        for (const ScriptWidget& child : widget.children)
            node.AddChild(Widget(child, node));
    }

    void CheckParameters(const ScriptWidget& widget) {
        for (std::size_t i = 0; i < widget.parameters.size(); ++i) {
            const ScriptParameter& parameter = widget.parameters[i];
            // Each key is compared with those before it, so the error carries the line of the
            // repeat: for the keys a, b, a it is raised at i = 2, j = 0.
            for (std::size_t j = 0; j < i; ++j) {
                if (widget.parameters[j].key == parameter.key) {
                    throw ScriptSyntaxError(parameter.line, "each parameter once",
                                            "a second " + parameter.key);
                }
            }
            const auto form = parameter.value.form;
            // Only name and identifier are bound to a form. Other parameters pass in any form, and
            // Finish hands on their text alone.
            if (parameter.key == "name" && form != ScriptValue::Form::kText) {
                throw ScriptSyntaxError(parameter.line, "a double-quoted text as the name",
                                        DescribeValue(parameter.value));
            }
            if (parameter.key == "identifier" && form != ScriptValue::Form::kSymbol) {
                throw ScriptSyntaxError(parameter.line, "a single-quoted symbol as the identifier",
                                        DescribeValue(parameter.value));
            }
        }
    }

    // Claims the name as well as returning it, so it must run just once for each widget: a second
    // call would find the name taken and throw. A widget without an identifier gets an empty name.
    std::string Identifier(const ScriptWidget& widget) {
        const ScriptParameter* identifier = FindParameter(widget, "identifier");
        if (identifier == nullptr) return {};
        Claim(identifier->value.text, identifier->line);
        return identifier->value.text;
    }

    // Code finds nodes by name: two of one name would leave one of them unreachable.
    void Claim(const std::string& name, int line) {
        // Nodes without a name may occur any number of times, so the empty name is not recorded.
        if (name.empty()) return;
        if (!names_.insert(name).second) {
            throw ScriptSyntaxError(line, "a name used once in the view",
                                    "a second '" + name + "'");
        }
    }

    // Runs after CheckParameters, so each key occurs once and the order of the parameters cannot
    // decide which value wins. The identifier is skipped because the node received it on
    // construction.
    void Finish(UI_Node& node, const ScriptWidget& widget) {
        for (const ScriptParameter& parameter : widget.parameters) {
            if (parameter.key == "name") {
                // The default text is cut out before the conversion: "$$$/Dialog/Title=Export"
                // shows as Export.
                node.SetText(krycore::string::UTF8ToUTF16(
                    krycore::string::ResolveDefaultText(parameter.value.text)));
            } else if (parameter.key != "identifier") {
                node.SetProperty(parameter.key, parameter.value.text);
            }
        }
    }

    // Belongs to one Builder and so to one view; two views of a layout may use the same names.
    std::set<std::string, std::less<>> names_;
};

}  // namespace

RefPtr<kryui::ui::UI_Dialog> BuildLayoutView(const ScriptLayout& layout,
                                             std::string_view viewName) {
    if (layout.kind != kLayoutKind) {
        throw ScriptSyntaxError(layout.line, "the layout kind kryvela_dialog", layout.kind);
    }
    for (const ScriptWidget& view : layout.views) {
        // Parameters are still unchecked here, so an identifier of the wrong form can match; View
        // then rejects it. Views that are not chosen are not checked at all.
        const ScriptParameter* identifier = FindParameter(view, "identifier");
        const bool named = identifier != nullptr && identifier->value.text == viewName;
        // An empty viewName selects the sole view of a layout, whether or not it has an
        // identifier. With two or more views there is no such fallback, and only an identifier
        // equal to viewName matches.
        if (named || (viewName.empty() && layout.views.size() == 1)) return Builder().View(view);
    }
    // The error points at the first view, or at the layout itself when it has no views.
    const int line = layout.views.empty() ? layout.line : layout.views.front().line;
    throw ScriptSyntaxError(line, "a view with the identifier '" + std::string(viewName) + "'",
                            layout.views.empty() ? "no view" : "none of that name");
}

}  // namespace kryvela
