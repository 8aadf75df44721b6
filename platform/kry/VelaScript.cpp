/*
 * Reads a layout script by recursive descent with one token of lookahead. The Lexer cuts the text
 * into tokens on request, and the Parser compares the current one with what the grammar allows
 * there. Each parsing step leaves token_ on the first token after the part it consumed, which is
 * what the next step relies on. The first mismatch throws, so a caller gets a whole layout or
 * none. Kinds and keys are taken as any word; their meaning is not checked here.
 */
#include "platform/kry/VelaScript.h"

#include <cstdio>

namespace kryvela {

namespace {

constexpr unsigned int kComponentVela = 2;  // this library's number in its errors

struct Token {
    enum class Type { kWord, kText, kSymbol, kMark, kEnd };
    Type type;
    std::string text;  // the word, the text or symbol without quotes, or the mark itself
    int line;
};

// The ranges are spelled out, so the locale plays no part and letters beyond ASCII are refused. A
// digit may continue a word but not begin one: `x1` is one word, `1x` is an error.
bool IsWordStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsWordPart(char c) {
    return IsWordStart(c) || (c >= '0' && c <= '9');
}

// Gives the "found" part of an error message. Quotes go back around texts and symbols, since the
// token is stored without them.
std::string Describe(const Token& token) {
    switch (token.type) {
        case Token::Type::kWord:
            return token.text;
        case Token::Type::kText:
            return "\"" + token.text + "\"";
        case Token::Type::kSymbol:
            return "'" + token.text + "'";
        case Token::Type::kMark:
            return "'" + token.text + "'";
        case Token::Type::kEnd:
            break;
    }
    return "the end of the script";
}

// Holds only a view of the script, so the text must outlive the lexer. Once the end is reached,
// each further call of Next returns kEnd again.
class Lexer {
  public:
    explicit Lexer(std::string_view text) : text_(text) {}

    Token Next() {
        SkipSpace();
        if (at_ == text_.size()) return {Token::Type::kEnd, {}, line_};
        const char c = text_[at_];
        if (IsWordStart(c)) {
            const std::size_t start = at_;
            while (at_ < text_.size() && IsWordPart(text_[at_]))
                ++at_;
            return {Token::Type::kWord, std::string(text_.substr(start, at_ - start)), line_};
        }
        if (c == '"') return Quoted(Token::Type::kText, '"', "'\"' to close the text");
        if (c == '\'') return Quoted(Token::Type::kSymbol, '\'', "'\\'' to close the symbol");
        if (std::string_view("(){}:,;").find(c) != std::string_view::npos) {
            ++at_;
            return {Token::Type::kMark, std::string(1, c), line_};
        }
        char found[16];
        // The cast matters where char is signed: 0xE9 would be negative there and would not print
        // as two hex digits. The longest result, such as "byte 0xE9", takes 9 characters and a
        // zero, which fits the 16.
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
            std::snprintf(found, sizeof found, "byte 0x%02X", static_cast<unsigned char>(c));
        } else {
            std::snprintf(found, sizeof found, "'%c'", c);
        }
        throw ScriptSyntaxError(line_, "a word, a text, a symbol or one of ( ) { } : , ;", found);
    }

  private:
    // Only '\n' advances the line number, so a "\r\n" ending counts once.
    void SkipSpace() {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '\n') {
                ++line_;
            } else if (c != ' ' && c != '\t' && c != '\r') {
                return;
            }
            ++at_;
        }
    }

    // Texts and symbols end on their own line, so a missing quote is reported where it is
    // missing rather than at the next quote, lines away.
    Token Quoted(Token::Type type, char quote, const char* expected) {
        // Moves past the opening quote. For "ab" at position 0, start is 1, the loop stops at 3
        // and the token takes the two characters between. A backslash is an ordinary character, so
        // a quote cannot be escaped.
        const std::size_t start = ++at_;
        while (at_ < text_.size() && text_[at_] != quote && text_[at_] != '\n' &&
               text_[at_] != '\r') {
            ++at_;
        }
        if (at_ == text_.size() || text_[at_] != quote) {
            throw ScriptSyntaxError(
                line_, expected,
                at_ == text_.size() ? "the end of the script" : "the end of the line");
        }
        Token token{type, std::string(text_.substr(start, at_ - start)), line_};
        ++at_;
        return token;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    int line_ = 1;
};

class Parser {
  public:
    // Loads the first token, so construction itself can throw ScriptSyntaxError.
    explicit Parser(std::string_view text) : lexer_(text) { Advance(); }

    ScriptLayout Layout() {
        ExpectWord("layout", "'layout'");
        ScriptLayout layout;
        // The word `layout` is already consumed, so this is the line of the kind, which may be a
        // later one.
        layout.line = token_.line;
        layout.kind = TakeWord("the layout's kind after 'layout'");
        ExpectMark("{", "'{' after the layout's kind");
        // A layout with no views passes. At the end of the script ExpectWord fails, so the loop
        // cannot run on.
        while (!IsMark("}")) {
            ExpectWord("view", "'view' or '}'");
            layout.views.push_back(Widget(1));
        }
        Advance();
        if (token_.type != Token::Type::kEnd) Fail("the end of the script after the layout");
        return layout;
    }

  private:
    ScriptWidget Widget(int depth) {
        // Views start at depth 1, so a widget at depth 32 is accepted and one at 33 fails before
        // anything of it is read.
        if (depth > kMaxScriptDepth) Fail("no more than 32 levels of widgets");
        ScriptWidget widget;
        widget.line = token_.line;
        widget.kind = TakeWord("a widget kind");
        ExpectMark("(", "'(' after the widget kind");
        if (!IsMark(")")) {
            widget.parameters.push_back(Parameter("a parameter name or ')'"));
            // A comma must be followed by another parameter, so `(a: b,)` is refused while `()` is
            // fine.
            while (IsMark(",")) {
                Advance();
                widget.parameters.push_back(Parameter("a parameter name after ','"));
            }
        }
        ExpectMark(")", "',' or ')' after the value");
        if (IsMark(";")) {
            Advance();
            widget.hasBody = false;
            return widget;
        }
        ExpectMark("{", "'{' or ';' after the parameters");
        widget.hasBody = true;
        while (!IsMark("}")) {
            // This also catches the end of the script when a closing brace is absent.
            if (token_.type != Token::Type::kWord) Fail("a widget kind or '}'");
            widget.children.push_back(Widget(depth + 1));
        }
        Advance();
        return widget;
    }

    // Repeated keys are not rejected here; the widget's list keeps them all in script order.
    ScriptParameter Parameter(const char* expected) {
        ScriptParameter parameter;
        parameter.line = token_.line;
        parameter.key = TakeWord(expected);
        ExpectMark(":", "':' after the parameter name");
        switch (token_.type) {
            case Token::Type::kText:
                parameter.value = {ScriptValue::Form::kText, token_.text};
                break;
            case Token::Type::kSymbol:
                parameter.value = {ScriptValue::Form::kSymbol, token_.text};
                break;
            case Token::Type::kWord:
                parameter.value = {ScriptValue::Form::kWord, token_.text};
                break;
            default:
                Fail("a text, a symbol or a word after ':'");
        }
        Advance();
        return parameter;
    }

    void Advance() { token_ = lexer_.Next(); }

    // The type is compared too, because a quoted symbol '(' carries the same text as the mark.
    bool IsMark(const char* mark) const {
        return token_.type == Token::Type::kMark && token_.text == mark;
    }

    // Reports the current token, so callers must test it before they advance.
    [[noreturn]] void Fail(std::string expected) const {
        throw ScriptSyntaxError(token_.line, std::move(expected), Describe(token_));
    }

    void ExpectMark(const char* mark, const char* expected) {
        if (!IsMark(mark)) Fail(expected);
        Advance();
    }

    void ExpectWord(const char* word, const char* expected) {
        if (token_.type != Token::Type::kWord || token_.text != word) Fail(expected);
        Advance();
    }

    std::string TakeWord(const char* expected) {
        if (token_.type != Token::Type::kWord) Fail(expected);
        // The text is moved out before Advance overwrites token_.
        std::string word = std::move(token_.text);
        Advance();
        return word;
    }

    Lexer lexer_;
    Token token_;
};

}  // namespace

// The base class is initialised first and takes copies of both strings; only then are they moved
// into the members. Moving them earlier would leave GetExpected and GetFound empty.
ScriptSyntaxError::ScriptSyntaxError(int line, std::string expected, std::string found)
    : krycore::config::Error(
          krycore::config::kErrorLevelError,
          "$$$/kryvela/Error/Syntax=Layout script, line ^0: expected ^1, found ^2.", kComponentVela,
          2, true, {int64_t(line), expected, found, {}}),
      line_(line),
      expected_(std::move(expected)),
      found_(std::move(found)) {}

ScriptSyntaxError::~ScriptSyntaxError() = default;

// The layout owns copies of its strings, so it can outlive the script text.
ScriptLayout ParseLayoutScript(std::string_view text) {
    return Parser(text).Layout();
}

}  // namespace kryvela
