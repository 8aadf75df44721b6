/*
 * Lists folders and compares them with the wide Windows calls, converting names from and to UTF-8
 * on the way. The attributes found with each entry mostly settle its kind; a link to a file takes
 * one more query. ListFolder leaves its reason for failing in the thread's last error.
 */
#include <windows.h>

#include <cwchar>

#include "tgahost/cli/system/Walk.h"
#include "tgahost/cli/system/WideNamesWin.h"

namespace tgahost::cli::sys {
namespace {

EntryKind KindOfEntry(const std::string& path, DWORD attributes) {
    const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return link ? EntryKind::kLinkToDirectory : EntryKind::kDirectory;
    }
    if (!link) return EntryKind::kFile;
    // A link to a file counts as the file, when there is one.
    const DWORD target = GetFileAttributesW(Wide(path).c_str());
    if (target == INVALID_FILE_ATTRIBUTES) return EntryKind::kOther;
    return (target & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::kLinkToDirectory
                                                    : EntryKind::kFile;
}

// The volume and file index of a folder; false when it is none.
bool FolderIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION* identity) {
    // Access 0 asks for no reading or writing, only for the metadata. CreateFileW opens a folder
    // only with FILE_FLAG_BACKUP_SEMANTICS.
    HANDLE handle =
        CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(handle, identity) != 0;
    CloseHandle(handle);
    // Files have an index too, so the attribute is what limits this to folders.
    return known && (identity->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

bool ListFolder(const std::string& directory, std::vector<DirectoryEntry>* entries) {
    const std::string prefix =
        directory.empty() || directory.back() == '/' || directory.back() == '\\' ? directory
                                                                                 : directory + "/";
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(Wide(prefix + "*").c_str(), &found);
    // No match at all means an empty folder, which is a success with no entries; other errors are
    // failures.
    if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        const std::string name = Narrow(found.cFileName, wcslen(found.cFileName));
        if (name.empty() || name == "." || name == "..") continue;
        entries->push_back({name, KindOfEntry(prefix + name, found.dwFileAttributes)});
    } while (FindNextFileW(search, &found));
    // FindNextFileW returns zero at the end and on failure alike. The error is read before
    // FindClose, which may replace it, and then put back for the caller.
    const DWORD error = GetLastError();
    FindClose(search);
    SetLastError(error);
    return error == ERROR_NO_MORE_FILES;
}

bool SameDirectory(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION first{}, second{};
    return FolderIdentity(a, &first) && FolderIdentity(b, &second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

bool FoldsCase(const std::string&) {
    return true;
}

}  // namespace tgahost::cli::sys
