// What tgahost info says of a file, named once: each field of its JSON object and where its
// value is taken from, and the columns of the text table that show those values. The JSON, the
// table and the lists of fields in the usage and the README all follow these tables.
#pragma once

#include <cstdint>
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

// A field's value, made once for both the JSON and the table's cell: none (null in JSON, "?" in
// the table), a flag, a number, a word, or the values of the field's parts in their order.
struct InfoValue {
    enum class Kind { kNone, kFlag, kNumber, kWord, kParts };
    Kind kind = Kind::kNone;
    bool flag = false;
    int64_t number = 0;
    std::string word;
    std::vector<InfoValue> parts;
};

struct InfoField {
    const char* name;  // the JSON key
    InfoShown shown;
    const char* parts = "";  // the keys of its value when that is an object, blank-separated
    InfoValue (*value)(const InfoReport& report);
};

// A column of the text table after FILE: the field whose value it shows, and how its cell says
// it when that is not the value's own word.
struct InfoColumn {
    const char* heading;
    const char* field;
    std::string (*cell)(const InfoValue& value, const InfoReport& report) = nullptr;
};

// Every field, in the order the JSON object holds them.
const std::vector<InfoField>& InfoFields();
// The text table's columns after FILE, in the order the table shows them.
const std::vector<InfoColumn>& InfoColumns();

// The value of the field named `name` for this report; none for a name the table lacks.
InfoValue InfoValueOf(const char* name, const InfoReport& report);
// The file's JSON object on one line.
std::string InfoJson(const InfoReport& report);
// A column's cell for this report.
std::string InfoCell(const InfoColumn& column, const InfoReport& report);

// The text as a JSON string: escaped, and a byte that is not UTF-8 as U+FFFD.
std::string JsonString(const std::string& text);

}  // namespace tgahost::cli
