// The layout-script language:
//
//   layout kryvela_dialog { view kry_dialog(key: value, ...) { child ... } }
//
// A widget is its kind, a parenthesised list of `key: value` parameters separated by commas,
// then either its children in braces or a semicolon. A value is a "double-quoted text", a
// 'single-quoted symbol' or a bare word. Texts and symbols end on the line they begin on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/kry/CountedRef.h"
#include "platform/kry/KryApi.h"
#include "platform/kry/ThrowError.h"
#include "platform/kry/UI_Node.h"

namespace kryvela {

// A script that does not follow the language, or that asks for what the library cannot build.
// Line numbers count from 1.
class KRY_API ScriptSyntaxError : public krycore::config::Error {
  public:
    ScriptSyntaxError(int line, std::string expected, std::string found);
    ~ScriptSyntaxError() override;

    int GetLine() const { return line_; }
    const std::string& GetExpected() const { return expected_; }
    const std::string& GetFound() const { return found_; }

  private:
    int line_;
    std::string expected_;
    std::string found_;
};

struct ScriptValue {
    enum class Form { kText, kSymbol, kWord };
    Form form;
    std::string text;  // without its quotes
};

struct ScriptParameter {
    std::string key;
    ScriptValue value;
    int line;
};

struct ScriptWidget {
    std::string kind;
    int line;
    std::vector<ScriptParameter> parameters;
    bool hasBody;  // braces, even empty ones, rather than a semicolon
    std::vector<ScriptWidget> children;
};

struct ScriptLayout {
    std::string kind;  // the word after `layout`
    int line;
    std::vector<ScriptWidget> views;
};

// Widgets nest at most this deep, so a hostile script cannot exhaust the stack.
inline constexpr int kMaxScriptDepth = 32;

// The syntax alone; raises ScriptSyntaxError.
KRY_API ScriptLayout ParseLayoutScript(std::string_view text);

// Builds the node tree of the view whose identifier is `viewName`; raises ScriptSyntaxError
// for a layout the library does not know, a view that is missing, a widget kind it cannot
// build, or a widget in a place where it cannot stand. The button row gives its two buttons
// the names "okButton" and "cancelButton".
KRY_API krycore::utility::RefPtr<kryui::ui::UI_Dialog> BuildLayoutView(const ScriptLayout& layout,
                                                                       std::string_view viewName);

}  // namespace kryvela
