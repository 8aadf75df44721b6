#include "platform/kry/VelaScript.h"

namespace kryvela {

ScriptSyntaxError::ScriptSyntaxError(int line, std::string expected, std::string found)
    : krycore::config::Error(krycore::config::kErrorLevelError,
                             "$$$/kryvela/Error/Syntax=Layout script, line ^0: expected ^1, "
                             "found ^2.",
                             2, 2, true, {int64_t(line), expected, found, {}}),
      line_(line),
      expected_(std::move(expected)),
      found_(std::move(found)) {}

ScriptSyntaxError::~ScriptSyntaxError() = default;

ScriptLayout ParseLayoutScript(std::string_view) {
    throw ScriptSyntaxError(1, "layout", "nothing");
}

}  // namespace kryvela
