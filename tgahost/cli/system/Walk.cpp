/*
 * Flattens a folder tree into one list by recursion: each call sorts its folder's entries, appends
 * what is not a folder and goes into what is, all into the one vector that WalkFolder returns.
 */
#include "tgahost/cli/system/Walk.h"

#include <algorithm>

#include "tgahost/cli/system/Files.h"
#include "tgahost/cli/system/System.h"

namespace tgahost::cli {
namespace {

void Walk(const std::string& folder, const std::string& under, const std::string& skip,
          std::vector<WalkedEntry>* walked) {
    std::vector<sys::DirectoryEntry> entries;
    if (!sys::ListFolder(folder, &entries)) {
        // A failed listing ends this folder alone; the caller's loop goes on.
        walked->push_back({folder, under, sys::EntryKind::kOther, sys::LastError()});
        return;
    }
    std::sort(
        entries.begin(), entries.end(),
        [](const sys::DirectoryEntry& a, const sys::DirectoryEntry& b) { return a.name < b.name; });
    for (const sys::DirectoryEntry& entry : entries) {
        const std::string path = InFolder(folder, entry.name);
        if (entry.kind == sys::EntryKind::kDirectory) {
            if (!skip.empty() && sys::SameDirectory(path, skip)) continue;
            // For a/b/c.tga below the root, `under` grows from "" to "a/" and then "a/b/".
            Walk(path, under + entry.name + "/", skip, walked);
        } else {
            walked->push_back({path, under, entry.kind, {}});
        }
    }
}

}  // namespace

std::vector<WalkedEntry> WalkFolder(const std::string& root, const std::string& skip) {
    std::vector<WalkedEntry> walked;
    Walk(root, "", skip, &walked);
    return walked;
}

}  // namespace tgahost::cli
