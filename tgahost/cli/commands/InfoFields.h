// What tgahost info says of a file, named once: each field of its JSON object, where the value
// is taken from, and the column of the text table that shows it. The JSON, the table and the
// lists of fields in the usage and the README all follow this table.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tgahost/cli/commands/Refusal.h"
#include "tgahost/kit/Read.h"
#include "tgahost/kit/TgaFile.h"

namespace tgahost::cli {

// What one file gave: its facts, or why it could not be read.
struct InfoReport {
    std::string path;
    std::optional<Refusal> failure;
    ReadInfo info;
    std::optional<TgaHeader> header;  // the file's own, as the host reads it
    std::optional<bool> footer;       // from the plug-in's info record
};

// Which objects hold a field: every one, those of a file read, or those of a file that failed.
enum class InfoShown { kAlways, kRead, kFailed };

struct InfoField {
    const char* name;  // the JSON key
    InfoShown shown;
    const char* parts = "";  // the keys of its value when that is an object, blank-separated
    std::string (*json)(const InfoReport& report);  // the value as JSON text
    // The text table's column that shows the field, counted from 1 after FILE; 0 for none.
    int column = 0;
    const char* heading = nullptr;
    std::string (*cell)(const InfoReport& report) = nullptr;
};

// Every field, in the order the JSON object holds them.
const std::vector<InfoField>& InfoFields();

// The file's JSON object on one line.
std::string InfoJson(const InfoReport& report);
// The text table's columns after FILE, in their order.
std::vector<const InfoField*> InfoColumns();

// The text as a JSON string, exact as JsonText makes it (system/ShownNames.h).
std::string JsonString(const std::string& text);

}  // namespace tgahost::cli
