/*
 * Lists folders, compares them and probes for case folding with POSIX calls. The listing opens a
 * folder once and asks about each entry through that open descriptor. Failures are left in errno
 * for the caller, so the clean-up must not disturb it.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tgahost/cli/system/Walk.h"

namespace tgahost::cli::sys {
namespace {

EntryKind KindOfEntry(int folder, const char* name) {
    struct stat status {};
    if (fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::kOther;
    const bool link = S_ISLNK(status.st_mode);
    // The first call looked at the link itself; this one follows it, and fails when it leads to
    // nothing.
    if (link && fstatat(folder, name, &status, 0) != 0) return EntryKind::kOther;
    if (S_ISDIR(status.st_mode)) return link ? EntryKind::kLinkToDirectory : EntryKind::kDirectory;
    return S_ISREG(status.st_mode) ? EntryKind::kFile : EntryKind::kOther;
}

}  // namespace

bool ListFolder(const std::string& directory, std::vector<DirectoryEntry>* entries) {
    DIR* folder = opendir(directory.c_str());
    if (folder == nullptr) return false;
    for (;;) {
        // readdir returns null both at the end and on failure, and only errno tells them apart. It
        // is cleared on each turn because KindOfEntry may have set it, as a dangling link does.
        errno = 0;
        const dirent* entry = readdir(folder);
        if (entry == nullptr) break;
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        entries->push_back({entry->d_name, KindOfEntry(dirfd(folder), entry->d_name)});
    }
    // closedir may change errno, so the value from readdir is kept across it.
    const int error = errno;
    closedir(folder);
    errno = error;
    return error == 0;
}

bool SameDirectory(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
           S_ISDIR(first.st_mode) && S_ISDIR(second.st_mode) && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

bool FoldsCase(const std::string& directory) {
    const std::string id = std::to_string(getpid());
    const std::string small = directory + "/.tgahost-case-probe-" + id;
    const std::string capitals = directory + "/.TGAHOST-CASE-PROBE-" + id;
    // O_EXCL refuses a file that is already there, so the unlink below removes only a file made
    // here.
    const int fd = open(small.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return false;
    struct stat made {
    }, found{};
    // Finding the capitals is not enough, as a separate file could bear that name; it must be the
    // same inode.
    const bool folds = fstat(fd, &made) == 0 && stat(capitals.c_str(), &found) == 0 &&
                       made.st_dev == found.st_dev && made.st_ino == found.st_ino;
    close(fd);
    unlink(small.c_str());
    return folds;
}

}  // namespace tgahost::cli::sys
