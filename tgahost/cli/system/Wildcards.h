// Wildcards in the program's arguments, which the shells of Windows leave to the program: `*`
// for any run of characters, `?` for one, in the last part of a path. Names match without regard
// to case, as Windows compares them, and `*.*` matches a name without a dot too, as on Windows.
// The matching is pure, so that it can be tested on any system; Windows lists the directories.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tgahost::cli::sys {

bool MatchesWildcard(const std::string& pattern, const std::string& name);

// The names in `listing` that `pattern` matches, sorted by name without regard to case.
std::vector<std::string> Matching(const std::string& pattern,
                                  const std::vector<std::string>& listing);

// The names in a directory, given as the part of an argument before its last name ("" for the
// current directory, "art\\", "C:"); "." and ".." are not names.
using ListDirectory = std::function<std::vector<std::string>(const std::string& directory)>;

// Each argument with a wildcard in its last part stands for the files it matches in its
// directory, with the argument's own directory part before each name; one that matches nothing
// stays as it is, so that the error names it. Options before "--" stay as they are.
std::vector<std::string> ExpandWildcards(const std::vector<std::string>& arguments,
                                         const ListDirectory& list);

}  // namespace tgahost::cli::sys
