/*
 * Builds the libraries' error and throws it. ThrowError passes its arguments to the Error
 * constructor, which composes the text for what() once and keeps the key and values beside it for
 * callers that want the parts.
 */
#include "platform/kry/ThrowError.h"

#include "platform/kry/KryCore.h"

namespace krycore::config {

namespace {

std::string ComposeText(const std::string& key, const std::array<ReplacementValue, 4>& values) {
    const std::string_view text = string::ResolveDefaultText(key);
    std::string composed;
    composed.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A '^' without a digit from 0 to 3, or with an empty value, is copied as it is. Inserted
        // values are not scanned again, so a "^1" inside the value for ^0 stays as text.
        if (text[i] == '^' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3' &&
            !values[text[i + 1] - '0'].IsEmpty()) {
            composed += values[text[i + 1] - '0'].GetText();
            ++i;
        } else {
            composed.push_back(text[i]);
        }
    }
    return composed;
}

}  // namespace

// The base class is initialised before the members, so ComposeText reads the key before it is
// moved into key_.
Error::Error(ErrorLevel level, std::string key, unsigned int component, int place, bool report,
             const std::array<ReplacementValue, 4>& values)
    : std::runtime_error(ComposeText(key, values)),
      level_(level),
      key_(std::move(key)),
      component_(component),
      place_(place),
      report_(report),
      values_(values) {}

Error::~Error() = default;

void ThrowError(ErrorLevel level, const char* key, unsigned int component, int place, bool report,
                const ReplacementValue& value0, const ReplacementValue& value1,
                const ReplacementValue& value2, const ReplacementValue& value3) {
    // A null key becomes an empty one, since a std::string must not be built from null.
    throw Error(level, key ? key : "", component, place, report, {value0, value1, value2, value3});
}

}  // namespace krycore::config
