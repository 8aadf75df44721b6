// The output's place on Windows: a file's identity, the test of an existing output, and the
// working file that becomes the output. Paths come in as UTF-8.
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tgahost/cli/system/System.h"
#include "tgahost/cli/system/WideNamesWin.h"

namespace tgahost::cli::sys {
namespace {

constexpr const char* kWorkingPrefix = ".tgahost-";
constexpr DWORD kProbeBytes = 1 << 16;

std::atomic<bool> noPendingDeletion{false};

HANDLE AsHandle(File file) {
    return reinterpret_cast<HANDLE>(file);
}

// Sets or cancels the file's pending deletion, which the system carries out when its last
// handle closes, however the program ends.
bool DeleteOnClose(HANDLE handle, bool deleted) {
    // Its one member is not named: windows.h makes DeleteFile a macro, which headers may or may
    // not have applied to the member.
    FILE_DISPOSITION_INFO disposition = {BOOLEAN(deleted ? TRUE : FALSE)};
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

// The full path of `path` as the system's own calls take it: "\??\C:\dir\name", or
// "\??\UNC\server\share\name".
std::wstring SystemPath(const std::wstring& path) {
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return {};
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), needed, &full[0], nullptr);
    if (length == 0 || length >= needed) return {};
    full.resize(length);
    if (full.compare(0, 4, L"\\\\?\\") == 0 || full.compare(0, 4, L"\\\\.\\") == 0) {
        return L"\\??\\" + full.substr(4);
    }
    if (full.compare(0, 2, L"\\\\") == 0) return L"\\??\\UNC\\" + full.substr(2);
    return L"\\??\\" + full;
}

// Gives the open file the name `to`, replacing a file there when `replace`.
bool RenameOpen(HANDLE handle, const std::wstring& to, bool replace) {
    const std::wstring target = SystemPath(to);
    if (target.empty()) return false;
    const size_t bytes = target.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(offsetof(FILE_RENAME_INFO, FileName) + bytes +
                                      sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = replace ? TRUE : FALSE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = DWORD(bytes);
    std::memcpy(rename->FileName, target.c_str(), bytes + sizeof(wchar_t));
    return SetFileInformationByHandle(handle, FileRenameInfo, rename, DWORD(buffer.size())) != 0;
}

// A read-only file at `to` is replaced only when asked to (--force): it loses the attribute for
// the rename, and then the new file takes it, or the old one has it again. The attributes it had,
// or INVALID_FILE_ATTRIBUTES when there is nothing to put back.
DWORD LiftReadOnly(const std::wstring& to, bool replace) {
    const DWORD old = replace ? GetFileAttributesW(to.c_str()) : INVALID_FILE_ATTRIBUTES;
    if (old == INVALID_FILE_ATTRIBUTES || (old & FILE_ATTRIBUTE_READONLY) == 0 ||
        (old & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return INVALID_FILE_ATTRIBUTES;
    }
    SetFileAttributesW(to.c_str(), old & ~DWORD(FILE_ATTRIBUTE_READONLY));
    return old;
}

void PutBackReadOnly(const std::wstring& to, DWORD old) {
    if (old != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(to.c_str(), old);
}

Placed Refused(bool replace, DWORD error) {
    SetLastError(error);
    const bool exists = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
    return !replace && exists ? Placed::kExists : Placed::kFailed;
}

// Puts the file, whose deletion is pending, at `to`: the deletion is cancelled only now that the
// file is complete, and set again when the rename fails, so that the file is always either
// going or in its place.
Placed PlacePending(HANDLE handle, const std::wstring& to, bool replace) {
    if (!DeleteOnClose(handle, false)) {
        const DWORD error = GetLastError();
        CloseHandle(handle);
        SetLastError(error);
        return Placed::kFailed;
    }
    const DWORD old = LiftReadOnly(to, replace);
    const bool renamed = RenameOpen(handle, to, replace);
    const DWORD error = GetLastError();
    PutBackReadOnly(to, old);
    if (!renamed) {
        DeleteOnClose(handle, true);
        CloseHandle(handle);
        return Refused(replace, error);
    }
    return CloseHandle(handle) ? Placed::kPlaced : Placed::kFailed;
}

// Puts the closed file `from`, which the program made, at `to`.
Placed PlaceNamed(const std::wstring& from, const std::wstring& to, bool replace) {
    const DWORD old = LiftReadOnly(to, replace);
    const bool moved =
        MoveFileExW(from.c_str(), to.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0) != 0;
    const DWORD error = GetLastError();
    PutBackReadOnly(to, old);
    if (moved) return Placed::kPlaced;
    DeleteFileW(from.c_str());
    return Refused(replace, error);
}

// A new file under a working name in `directory`, made now: a name that is already there,
// whoever made it, is never taken.
HANDLE CreateWorking(const std::string& directory, DWORD access, DWORD share, DWORD flags,
                     std::string* path) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char ending[32];
        std::snprintf(ending, sizeof ending, "%lx%x", GetTickCount() ^ GetCurrentProcessId(),
                      counter++);
        const std::string made = directory + "/" + kWorkingPrefix + ending;
        HANDLE handle =
            CreateFileW(Wide(made).c_str(), access, share, nullptr, CREATE_NEW, flags, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            *path = made;
            return handle;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

}  // namespace

File OpenToWrite(const std::string& path) {
    return reinterpret_cast<File>(CreateFileW(Wide(path).c_str(), GENERIC_WRITE,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool IdentityOf(const std::string& path, FileIdentity* identity) {
    HANDLE handle =
        CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(handle, &information) != 0;
    CloseHandle(handle);
    if (!known) return false;
    identity->volume = information.dwVolumeSerialNumber;
    identity->index = (uint64_t(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return true;
}

std::string LinkTarget(const std::string& path) {
    return path;
}

bool CanWrite(const std::string& path) {
    const std::wstring wide = Wide(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    HANDLE handle = CreateFileW(wide.c_str(), FILE_WRITE_DATA,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    CloseHandle(handle);
    return true;
}

File CreateToPlace(const std::string& directory, std::string* name) {
    name->clear();
    std::string path;
    HANDLE handle = CreateWorking(directory, GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                                  FILE_ATTRIBUTE_NORMAL, &path);
    if (handle == INVALID_HANDLE_VALUE) return kNoFile;
    // Pending deletion from the first moment: a program killed now leaves nothing.
    if (noPendingDeletion.load() || !DeleteOnClose(handle, true)) *name = path;
    return reinterpret_cast<File>(handle);
}

File CreateToReopen(const std::string& directory, std::string* path, std::string* name) {
    name->clear();
    // Deleted when the program's handle closes, however it ends; the readers' own handles share
    // its deletion (OpenToRead, OpenStream).
    HANDLE handle = CreateWorking(directory, GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, path);
    return handle == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<File>(handle);
}

File OpenToRewrite(const std::string& path) {
    return reinterpret_cast<File>(CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                              FILE_SHARE_READ, nullptr, TRUNCATE_EXISTING,
                                              FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool LastErrorDenied() {
    return GetLastError() == ERROR_ACCESS_DENIED;
}

Placed Place(File file, const std::string& name, const std::string& to, bool replace) {
    if (name.empty()) return PlacePending(AsHandle(file), Wide(to), replace);
    const std::wstring from = Wide(name);
    if (!CloseHandle(AsHandle(file))) {
        const DWORD error = GetLastError();
        DeleteFileW(from.c_str());
        SetLastError(error);
        return Placed::kFailed;
    }
    return PlaceNamed(from, Wide(to), replace);
}

std::string WhyWritesFail(File file) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(AsHandle(file), &size)) return {};
    // A write at the end fails again for the same reason.
    std::vector<char> zeros(kProbeBytes);
    OVERLAPPED at{};
    at.Offset = DWORD(size.QuadPart);
    at.OffsetHigh = DWORD(uint64_t(size.QuadPart) >> 32);
    DWORD written = 0;
    const bool wrote = WriteFile(AsHandle(file), zeros.data(), kProbeBytes, &written, &at) != 0;
    const std::string reason = wrote ? std::string() : LastError();
    LARGE_INTEGER here{};
    SetFilePointerEx(AsHandle(file), size, &here, FILE_BEGIN);
    SetEndOfFile(AsHandle(file));
    return reason;
}

void SimulateNoNamelessFiles(bool none) {
    noPendingDeletion = none;
}

}  // namespace tgahost::cli::sys
