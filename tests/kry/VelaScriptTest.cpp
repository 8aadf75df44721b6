/*
 * Checks both stages that turn script text into a dialog. ParseLayoutScript makes a plain tree of
 * widgets, parameters and line numbers, and BuildLayoutView turns the view with the wanted
 * identifier into live controls. The good script is examined after each stage, while the malformed
 * ones go through both and must end in a ScriptSyntaxError with the right line and expectation.
 * Most expected line numbers depend on the two lines InView puts ahead of the children.
 */
#include "platform/kry/VelaScript.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/kry/UI_Controls.h"
#include "tests/kry/OptionsScript.h"

namespace {

using namespace kryvela;
using krycore::utility::RefPtr;
using kryui::ui::UI_Dialog;
using kryui::ui::UI_Node;

// Either stage may throw ScriptSyntaxError: the parser for broken syntax, the builder for kinds,
// names and nesting it does not accept. Callers need not know which one did.
RefPtr<UI_Dialog> Build(const std::string& script) {
    return BuildLayoutView(ParseLayoutScript(script), "TgaOptions");
}

// The children stand from line 3 on.
std::string InView(const std::string& children) {
    return "layout kryvela_dialog {\nview kry_dialog(identifier: 'TgaOptions') {\n" + children +
           "\n}\n}\n";
}

template <typename T>
T* As(const RefPtr<UI_Node>& node) {
    // Gives null both for an empty reference and for a node of another class, so one ASSERT_NE
    // covers a missing control and a wrong type.
    return dynamic_cast<T*>(node.get());
}

TEST(VelaScript, TheOptionsScriptParses) {
    const ScriptLayout layout = ParseLayoutScript(krytest::kOptionsScript);
    EXPECT_EQ(layout.kind, "kryvela_dialog");
    ASSERT_EQ(layout.views.size(), 1u);
    const ScriptWidget& view = layout.views[0];
    EXPECT_EQ(view.kind, "kry_dialog");
    EXPECT_EQ(view.line, 3);
    ASSERT_EQ(view.parameters.size(), 3u);
    EXPECT_EQ(view.parameters[0].key, "name");
    // The quoting decides the form: double quotes give kText, single quotes kSymbol and a bare
    // word kWord. The builder relies on this when it demands a text as the name and a symbol as
    // the identifier.
    EXPECT_EQ(view.parameters[0].value.form, ScriptValue::Form::kText);
    // The parser keeps the whole text with its "$$$/" key. The part after '=' is separated later,
    // so the built view's GetText returns just "Targa Options".
    EXPECT_EQ(view.parameters[0].value.text, "$$$/QZ/Dialogs/TgaOptions=Targa Options");
    EXPECT_EQ(view.parameters[1].value.form, ScriptValue::Form::kSymbol);
    EXPECT_EQ(view.parameters[1].value.text, "TgaOptions");
    EXPECT_EQ(view.parameters[2].value.form, ScriptValue::Form::kWord);
    EXPECT_EQ(view.parameters[2].value.text, "place_column");
    ASSERT_EQ(view.children.size(), 3u);
    EXPECT_EQ(view.children[2].kind, "kry_ok_cancel_row");
    EXPECT_TRUE(view.children[2].parameters.empty());
    // False because the widget ends in ';' and has no braces.
    EXPECT_FALSE(view.children[2].hasBody);
    EXPECT_EQ(view.children[0].children[0].children[1].line, 10);
}

TEST(VelaScript, TheOptionsScriptBuildsTheDialogTree) {
    RefPtr<UI_Dialog> view = Build(krytest::kOptionsScript);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->GetName(), "TgaOptions");
    EXPECT_EQ(view->GetText(), u"Targa Options");
    EXPECT_EQ(*view->FindProperty("placement"), "place_column");
    ASSERT_EQ(view->GetChildren().size(), 3u);

    const RefPtr<UI_Node>& box = view->GetChildren()[0];
    EXPECT_EQ(box->GetKind(), "kry_groupbox");
    EXPECT_EQ(box->GetText(), u"Resolution");
    EXPECT_EQ(*box->FindProperty("headerType"), "static_text");
    EXPECT_EQ(*box->FindProperty("horizontal"), "align_fill");

    auto* group = As<kryui::controls::UI_RadioGroup>(view->FindNode("resolution", true));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetParent(), box.get());
    EXPECT_EQ(*group->FindProperty("showBorder"), "false");
    EXPECT_EQ(group->GetButtonCount(), 2);
    // The script sets no choice, so the group starts with -1, no button selected, until code or a
    // click picks one.
    EXPECT_EQ(group->GetIndex(), -1);
    EXPECT_EQ(group->GetChildren()[0]->GetText(), u"24 bits/pixel");
    EXPECT_EQ(group->GetChildren()[1]->GetText(), u"32 bits/pixel");

    auto* rle = As<kryui::controls::UI_Checkbox>(view->FindNode("rle", true));
    ASSERT_NE(rle, nullptr);
    EXPECT_EQ(rle->GetText(), u"RLE Compression");
    EXPECT_EQ(rle->GetParent(), view.get());

    // The script does not mention these two names. The builder creates both buttons, with their
    // texts, as children of the kry_ok_cancel_row node, and dialogs look them up by these
    // identifiers.
    auto* ok = As<kryui::controls::UI_Button>(view->FindNode("okButton", true));
    auto* cancel = As<kryui::controls::UI_Button>(view->FindNode("cancelButton", true));
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(ok->GetText(), u"OK");
    EXPECT_EQ(cancel->GetText(), u"Cancel");
    EXPECT_EQ(ok->GetParent()->GetKind(), "kry_ok_cancel_row");
}

TEST(VelaScript, LineEndsOfEitherKindCount) {
    std::string lf = krytest::kOptionsScript;
    std::erase(lf, '\r');
    EXPECT_EQ(ParseLayoutScript(lf).views[0].children[1].line, 13);
    EXPECT_EQ(ParseLayoutScript(krytest::kOptionsScript).views[0].children[1].line, 13);
}

TEST(VelaScript, MalformedScriptsFailWithTheirLine) {
    struct Case {
        const char* reason;
        std::string script;
        int line;
        // Only a part of the expectation, matched with find below, so the rest of the wording may
        // change without breaking the row.
        const char* expected;
    } cases[] = {
        {"empty script", "", 1, "'layout'"},
        {"another first word", "layouts kryvela_dialog {}", 1, "'layout'"},
        {"layout without kind", "layout\n{\n}", 2, "the layout's kind"},
        {"layout without braces", "layout kryvela_dialog\nview", 2, "'{' after the layout's kind"},
        {"widget without 'view'", "layout kryvela_dialog {\nkry_dialog()\n}", 2, "'view' or '}'"},
        {"no parameter list", "layout kryvela_dialog {\nview kry_dialog\n{}}", 3,
         "'(' after the widget kind"},
        {"missing colon", InView("kry_checkbox(name \"x\");"), 3, "':' after the parameter name"},
        {"missing value", InView("kry_checkbox(\nname:\n);"), 5, "a text, a symbol or a word"},
        {"missing comma", InView("kry_checkbox(name: \"a\"\nidentifier: 'b');"), 4,
         "',' or ')' after the value"},
        {"comma before ')'", InView("kry_checkbox(name: \"a\", );"), 3,
         "a parameter name after ','"},
        {"missing semicolon", InView("kry_checkbox(identifier: 'rle')\nkry_ok_cancel_row();"), 4,
         "'{' or ';' after the parameters"},
        {"text not closed on its line",
         InView("\nkry_checkbox(name: \"RLE);\nkry_ok_cancel_row();"), 4, "'\"' to close the text"},
        {"symbol not closed", InView("kry_checkbox(identifier: 'rle);"), 3,
         "'\\'' to close the symbol"},
        {"view not closed",
         "layout kryvela_dialog {\nview kry_dialog(identifier: 'TgaOptions') {\n", 3,
         "a widget kind or '}'"},
        {"text after the layout", InView("") + "view", 6, "the end of the script after the layout"},
        {"stray character", InView("kry_checkbox(identifier: #rle);"), 3, "a word, a text"},
        {"byte outside ASCII", InView("kry_checkbox\xC3\xA9();"), 3, "a word, a text"},
        {"unknown layout kind", "layout other_dialog {\n}", 1, "the layout kind kryvela_dialog"},
        {"view of another kind",
         "layout kryvela_dialog {\nview kry_window(identifier: 'TgaOptions');\n}", 2,
         "the view kind kry_dialog"},
        {"no view of the dialog's name",
         "layout kryvela_dialog {\n\nview kry_dialog(identifier: 'Other');\n}", 3,
         "a view with the identifier 'TgaOptions'"},
        {"no view at all", "\nlayout kryvela_dialog {\n}", 2, "a view with the identifier"},
        {"unknown widget kind", InView("\nkry_slider(identifier: 'rle');"), 4,
         "a widget kind this library builds"},
        {"radio button outside a group", InView("kry_radio_button(name: \"24\");"), 3,
         "kry_radio_button only in a kry_radio_button_group"},
        {"checkbox inside a radio group",
         InView("kry_radio_button_group(identifier: 'g')\n{\nkry_checkbox(identifier: 'rle');\n}"),
         5, "only kry_radio_button in a kry_radio_button_group"},
        {"control with children", InView("kry_checkbox(identifier: 'rle') {}"), 3,
         "';' after a kry_checkbox"},
        {"name that is not a text", InView("kry_checkbox(name: 'RLE');"), 3,
         "a double-quoted text as the name"},
        {"identifier that is not a symbol", InView("kry_checkbox(\nidentifier: rle);"), 4,
         "a single-quoted symbol as the identifier"},
        {"parameter given twice", InView("kry_checkbox(identifier: 'rle',\nidentifier: 'rle2');"),
         4, "each parameter once"},
        {"name given twice",
         InView("kry_checkbox(identifier: 'rle');\nkry_checkbox(identifier: 'rle');"), 4,
         "a name used once in the view"},
        {"identifier taken by the button row",
         InView("kry_checkbox(identifier: 'okButton');\n\nkry_ok_cancel_row();"), 5,
         "a name used once in the view"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        try {
            Build(c.script);
            ADD_FAILURE() << "no error raised";
        } catch (const ScriptSyntaxError& error) {
            // An exception of another type is not caught here and ends the whole test, so both
            // stages must report every row as a ScriptSyntaxError.
            EXPECT_EQ(error.GetLine(), c.line);
            EXPECT_NE(error.GetExpected().find(c.expected), std::string::npos)
                << error.GetExpected();
        }
    }
}

TEST(VelaScript, TheErrorNamesLineExpectationAndFind) {
    try {
        // After the parameter name the parser needs ':' but meets the text "x". The message shows
        // that token with its quotes, as the script has it.
        Build(InView("kry_checkbox(name \"x\");"));
        FAIL() << "no error raised";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(),
                     "Layout script, line 3: expected ':' after the parameter name, found \"x\".");
    }
}

TEST(VelaScript, NestingIsBoundedSoDeepScriptsCannotExhaustTheStack) {
    auto nested = [](int boxes) {
        std::string children;
        for (int i = 0; i < boxes; ++i)
            children += "kry_groupbox() {\n";
        for (int i = 0; i < boxes; ++i)
            children += "}";
        return InView(children);
    };
    // The view itself takes one level, so kMaxScriptDepth - 1 boxes inside it reach the limit
    // exactly and must still build.
    EXPECT_NO_THROW(Build(nested(kMaxScriptDepth - 1)));
    for (int boxes : {kMaxScriptDepth, 100000}) {
        SCOPED_TRACE(boxes);
        try {
            Build(nested(boxes));
            ADD_FAILURE() << "no error raised";
        } catch (const ScriptSyntaxError& error) {
            EXPECT_EQ(error.GetLine(), 2 + kMaxScriptDepth);
        }
    }
}

}  // namespace
