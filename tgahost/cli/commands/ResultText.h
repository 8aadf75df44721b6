// What the plug-in's result codes mean, in words a person reading the terminal understands.
#pragma once

#include <cstdint>
#include <string>

#include "tgahost/kit/ResultCodes.h"

namespace tgahost::cli {

// "not a readable TGA file"; "the plug-in failed" for codes of no known meaning.
std::string ResultWords(int16_t code);

// The words and the code: "not a readable TGA file (-30501)".
std::string DescribeResult(int16_t code);

}  // namespace tgahost::cli
