// The libraries' error: a standard exception that carries a localisation key, the place that
// raised it, whether to report it to the user, and up to four values substituted for the
// markers ^0 to ^3 of its text.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/kry/KryApi.h"

namespace krycore::config {

enum ErrorLevel : int32_t {
    kErrorLevelWarning = 0,
    kErrorLevelError = 1,  // the operation failed; the caller decides what follows
    kErrorLevelFatal = 2,
};

// A value for one marker of an error text; a default-constructed one is empty and leaves its
// marker as it stands.
class KRY_API ReplacementValue {
  public:
    ReplacementValue() = default;
    ReplacementValue(std::string text) : text_(std::move(text)), empty_(false) {}
    ReplacementValue(const char* text) : ReplacementValue(std::string(text)) {}
    ReplacementValue(int64_t number) : ReplacementValue(std::to_string(number)) {}

    bool IsEmpty() const { return empty_; }
    const std::string& GetText() const { return text_; }

  private:
    std::string text_;
    bool empty_ = true;
};

class KRY_API Error : public std::runtime_error {
  public:
    // what() is the key's default text with the markers replaced.
    Error(ErrorLevel level, std::string key, unsigned int component, int place, bool report,
          const std::array<ReplacementValue, 4>& values);
    ~Error() override;

    ErrorLevel GetLevel() const { return level_; }
    const std::string& GetKey() const { return key_; }
    unsigned int GetComponent() const { return component_; }  // which library raised it
    int GetPlace() const { return place_; }                   // where in that library
    bool ShouldReport() const { return report_; }
    const ReplacementValue& GetValue(std::size_t index) const { return values_.at(index); }

  private:
    ErrorLevel level_;
    std::string key_;
    unsigned int component_;
    int place_;
    bool report_;
    std::array<ReplacementValue, 4> values_;
};

// Raises Error with these arguments.
[[noreturn]] KRY_API void ThrowError(ErrorLevel level, const char* key, unsigned int component,
                                     int place, bool report,
                                     const ReplacementValue& value0 = ReplacementValue(),
                                     const ReplacementValue& value1 = ReplacementValue(),
                                     const ReplacementValue& value2 = ReplacementValue(),
                                     const ReplacementValue& value3 = ReplacementValue());

}  // namespace krycore::config
