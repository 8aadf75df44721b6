// The fields of info's JSON are named once, in the program's table: the README and the usage
// list the same fields, with the same keys inside the objects, in the order the JSON holds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tgahost/cli/commands/Commands.h"
#include "tgahost/cli/commands/InfoFields.h"

namespace {

// A field as a text lists it: "colorMap {first, length, entryBits}" is colorMap with its parts.
struct Listed {
    std::string name;
    std::vector<std::string> parts;
    bool operator==(const Listed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Listed& field) {
    out << field.name;
    if (!field.parts.empty()) {
        out << " {";
        for (const std::string& part : field.parts)
            out << " " << part;
        out << " }";
    }
    return out;
}

// The names that `quote` encloses in `text`, each followed by the names in the braces after
// it. A name that repeats a part of the field just before it ("`code` null when") is a
// mention, not a field.
std::vector<Listed> FieldsListed(const std::string& text, char quote) {
    std::vector<Listed> fields;
    size_t at = 0;
    auto next = [&](size_t from, std::string* name) {
        size_t open = text.find(quote, from);
        if (open == std::string::npos) return std::string::npos;
        size_t close = text.find(quote, open + 1);
        if (close == std::string::npos) return std::string::npos;
        *name = text.substr(open + 1, close - open - 1);
        return close + 1;
    };
    std::string name;
    while ((at = next(at, &name)) != std::string::npos) {
        if (!fields.empty()) {
            const std::vector<std::string>& before = fields.back().parts;
            if (std::find(before.begin(), before.end(), name) != before.end()) continue;
        }
        Listed field{name, {}};
        size_t brace = text.find_first_not_of(" \n", at);
        if (brace != std::string::npos && text[brace] == '{') {
            const size_t end = text.find('}', brace);
            EXPECT_NE(end, std::string::npos) << "an open brace after " << name;
            if (end == std::string::npos) break;
            std::string part;
            for (size_t p = brace; (p = next(p, &part)) != std::string::npos && p <= end;)
                field.parts.push_back(part);
            at = end + 1;
        }
        fields.push_back(field);
    }
    return fields;
}

std::vector<Listed> FieldsOfTable() {
    std::vector<Listed> fields;
    for (const tgahost::cli::InfoField& field : tgahost::cli::InfoFields()) {
        Listed listed{field.name, {}};
        std::istringstream parts(field.parts);
        for (std::string part; parts >> part;)
            listed.parts.push_back(part);
        fields.push_back(listed);
    }
    return fields;
}

// The text from `from` up to `to`, both required.
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
    const size_t start = text.find(from);
    EXPECT_NE(start, std::string::npos) << "no " << from;
    if (start == std::string::npos) return {};
    const size_t end = text.find(to, start);
    EXPECT_NE(end, std::string::npos) << "no " << to << " after " << from;
    if (end == std::string::npos) return {};
    return text.substr(start + from.size(), end - start - from.size());
}

void ExpectSameFields(const std::vector<Listed>& listed, const std::vector<Listed>& table) {
    for (const Listed& field : table) {
        EXPECT_NE(std::find(listed.begin(), listed.end(), field), listed.end())
            << "the table's field " << field << " is not listed";
    }
    for (const Listed& field : listed) {
        EXPECT_NE(std::find(table.begin(), table.end(), field), table.end())
            << "the listed field " << field << " is not in the table";
    }
    EXPECT_EQ(listed, table) << "listed in another order than the JSON holds them";
}

TEST(InfoFields, TheReadmeListsTheTablesFields) {
    std::ifstream in(std::string(TGA_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(in) << "cannot read the README";
    std::stringstream text;
    text << in.rdbuf();
    const std::vector<Listed> listed =
        FieldsListed(Between(text.str(), "`--json` prints", "Exit code 1"), '`');
    ASSERT_GE(listed.size(), 10u) << "the README's list of fields was not found";
    ExpectSameFields(listed, FieldsOfTable());
}

TEST(InfoFields, TheUsageListsTheTablesFields) {
    testing::internal::CaptureStdout();
    const int code = tgahost::cli::RunInfo({}, {"--help"});
    const std::string usage = testing::internal::GetCapturedStdout();
    ASSERT_EQ(code, 0);
    const std::vector<Listed> listed = FieldsListed(Between(usage, "--json", "-h, --help"), '"');
    ASSERT_GE(listed.size(), 10u) << usage;
    ExpectSameFields(listed, FieldsOfTable());
}

// A column shows a field the JSON holds for a file read, so a cell and its JSON value are the
// same fact: a column naming a field the table lacks, or one of a failure, shows nothing true.
TEST(InfoFields, EveryColumnShowsAFieldOfTheTable) {
    for (const tgahost::cli::InfoColumn& column : tgahost::cli::InfoColumns()) {
        SCOPED_TRACE(column.heading);
        const auto& fields = tgahost::cli::InfoFields();
        const auto field = std::find_if(fields.begin(), fields.end(), [&](const auto& f) {
            return std::string(f.name) == column.field;
        });
        ASSERT_NE(field, fields.end()) << column.field;
        EXPECT_EQ(field->shown, tgahost::cli::InfoShown::kRead);
    }
}

}  // namespace
