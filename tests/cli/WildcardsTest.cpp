// Wildcards in tgahost.exe's arguments, which the shells of Windows leave to the program: which
// names a pattern matches, in which order they come, and which arguments are patterns at all.
// The listing is given, so that the rules are tested on every system.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tgahost/cli/system/Wildcards.h"

namespace {

using Names = std::vector<std::string>;
using tgahost::cli::sys::ExpandWildcards;
using tgahost::cli::sys::MatchesWildcard;
using tgahost::cli::sys::Matching;

TEST(Wildcards, MatchLikeWindowsNames) {
    struct Case {
        const char* why;
        const char* pattern;
        const char* name;
        bool matches;
    };
    // In *a*b.tga against xaxxab.tga the first star takes x and the second xxa, as only the b at
    // the end has .tga after it. The pattern *.* also takes a name without a dot, while b*.*
    // against README fails at the first letter.
    const Case cases[] = {
        {"star for the stem", "*.tga", "a.tga", true},
        {"star for nothing", "*.tga", ".tga", true},
        {"case is not compared", "*.tga", "A.TGA", true},
        {"case of the pattern neither", "*.TGA", "a.tga", true},
        {"case beyond ASCII", "\xC3\xA9*", "\xC3\x89t\xC3\xA9.tga", true},
        {"Cyrillic case", "\xD0\xB4*", "\xD0\x94.tga", true},
        {"another extension", "*.tga", "a.png", false},
        {"a longer extension is no match", "*.tga", "a.tgax", false},
        {"the extension must end the name", "*.tga", "a.tga.png", false},
        {"question mark for one character", "?.tga", "a.tga", true},
        {"question mark for exactly one", "?.tga", "ab.tga", false},
        {"question mark for a character of two UTF-16 units", "?.tga", "\xF0\x9F\x99\x82.tga",
         true},
        {"question mark for a character of three bytes", "?.tga", "\xE6\x97\xA5.tga", true},
        {"two stars, backtracking", "*a*b.tga", "xaxxab.tga", true},
        {"two stars, no b", "*a*b.tga", "xaxxa.tga", false},
        {"star then question mark", "*?", "", false},
        {"a non-ANSI name", "*-\xC3\xA9-*.tga", "\xE6\x97\xA5-\xC3\xA9-\xF0\x9F\x99\x82.tga", true},
        {"star dot star: any name with a dot", "*.*", "a.tga", true},
        {"star dot star: a name without one, as on Windows", "*.*", "README", true},
        {"a star dot star that still wants its start", "b*.*", "README", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.why) + ": " + c.pattern + " against " + c.name);
        EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.matches);
    }
}

TEST(Wildcards, MatchesComeSortedByNameWithoutRegardToCase) {
    // Names compare by character and not by numeric value, so 10.tga comes before 9.tga. a.TGA and
    // a.tga are equal without case, and then the byte of T, 0x54, goes before that of t, 0x74.
    const Names listing = {".",     "..",    "b.tga",  "C.tga", "a.TGA",
                           "a.tga", "x.png", "10.tga", "9.tga", "\xC3\xA9.tga"};
    // Exact ties in case order by their bytes, so that the order does not hang on the listing's.
    EXPECT_EQ(Matching("*.tga", listing),
              (Names{"10.tga", "9.tga", "a.TGA", "a.tga", "b.tga", "C.tga", "\xC3\xA9.tga"}));
    // A lone star would match both, so they have to be dropped by rule and not by the pattern.
    EXPECT_EQ(Matching("*", {".", ".."}), Names{}) << ". and .. are no names";
}

TEST(Wildcards, ArgumentsExpandInTheirOwnDirectory) {
    // The keys are the directory parts as the arguments write them, with their separator or drive
    // colon, so that directory and name join with nothing between them. The empty key is the
    // current directory.
    const std::map<std::string, Names> directories = {
        {"", {"b.tga", "a.tga", "notes.txt"}},
        {"art\\", {"Z.TGA", "y.tga", "x.png"}},
        {"art/", {"Z.TGA", "y.tga", "x.png"}},
        {"C:", {"c.tga"}},
        {"-dash\\", {"d.tga"}},
    };
    Names listed;
    // Notes each directory it is asked for, and answers with no names for one that the map lacks.
    const auto list = [&](const std::string& directory) {
        listed.push_back(directory);
        auto found = directories.find(directory);
        return found == directories.end() ? Names{} : found->second;
    };
    struct Case {
        const char* why;
        Names arguments;
        Names expanded;
    };
    const Case cases[] = {
        {"the current directory, sorted", {"convert", "*.tga"}, {"convert", "a.tga", "b.tga"}},
        {"the directory part stays before each name, backslash",
         {"art\\*.TGA"},
         {"art\\y.tga", "art\\Z.TGA"}},
        {"and slash", {"art/?.tga"}, {"art/y.tga", "art/Z.TGA"}},
        {"a drive without a separator", {"C:*.tga"}, {"C:c.tga"}},
        {"a pattern that matches nothing stays for the error to name it",
         {"*.pam", "a.tga"},
         {"*.pam", "a.tga"}},
        {"a directory that cannot be listed", {"none\\*.tga"}, {"none\\*.tga"}},
        {"names without wildcards are left alone", {"-o", "out", "x.tga"}, {"-o", "out", "x.tga"}},
        {"an option is no pattern", {"--plugin=*.tga", "-*"}, {"--plugin=*.tga", "-*"}},
        {"after -- a dash starts a name",
         {"--", "-dash\\*.tga", "-*"},
         {"--", "-dash\\d.tga", "-*"}},
        {"a wildcard in the directory part is not expanded", {"*\\a.tga"}, {"*\\a.tga"}},
        {"nor with one in the name", {"*\\*.tga"}, {"*\\*.tga"}},
        {"a lone dash is standard input", {"-"}, {"-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(ExpandWildcards(c.arguments, list), c.expanded);
    }
    // The expanded arguments could not show this: the map has no such key, so a listing would come
    // back empty and the argument would stay the same either way. The record spans all the cases
    // above.
    EXPECT_EQ(std::count(listed.begin(), listed.end(), std::string("*\\")), 0)
        << "a directory with a wildcard is never listed";
}

}  // namespace
