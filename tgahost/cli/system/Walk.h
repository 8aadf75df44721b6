// Folders walked for a batch, and whether a folder tells names apart by case: the listing
// and the probe are the system's (WalkPosix.cpp, WalkWin.cpp), the walk itself is the same
// everywhere (Walk.cpp).
#pragma once

#include <string>
#include <vector>

namespace tgahost::cli {

namespace sys {

// What an entry of a folder is. A symbolic link counts as what it points to, except a link to
// a folder (a junction too, on Windows), which a walk does not follow; a link to nothing is
// kOther, as are pipes, devices and sockets.
enum class EntryKind { kFile, kDirectory, kLinkToDirectory, kOther };
struct DirectoryEntry {
    std::string name;
    EntryKind kind = EntryKind::kOther;
};
// The entries of `directory` but "." and "..", in the system's order; false when it cannot
// be read, with the reason for LastError.
bool ListFolder(const std::string& directory, std::vector<DirectoryEntry>* entries);
// Whether both paths name one existing folder: the same device and inode, or on Windows the
// same volume and file index, whatever the spelling.
bool SameDirectory(const std::string& a, const std::string& b);
// Whether, in the folder `directory`, which exists, names that differ only by case name one
// file: always on Windows; elsewhere a file made in it under a name in small letters is looked
// for under the same name in capitals, and removed. False when that cannot be told.
bool FoldsCase(const std::string& directory);

}  // namespace sys

// One entry met by a walk of a folder: its path (the folder given, then the entry's path below
// it), its folder's path below the one given ("" at the top, else ending in '/'), and what it
// is; folders are gone into rather than listed. A folder that could not be read is kOther,
// with the system's reason in `problem`.
struct WalkedEntry {
    std::string path;
    std::string under;
    sys::EntryKind kind = sys::EntryKind::kOther;
    std::string problem;
};
// Everything below `root`, depth first, the entries of each folder in the byte order of their
// names, so that a walk of the same tree always gives the same order. Hidden entries are
// walked like any other; links to folders are listed, not followed; a folder below `root` that
// is `skip` (by SameDirectory) is left out with all below it, `root` itself never.
std::vector<WalkedEntry> WalkFolder(const std::string& root, const std::string& skip);

}  // namespace tgahost::cli
