// The output's place on Windows: a file's identity, the test of an existing output, and the
// working file that becomes the output. Paths come in as UTF-8.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>
#include <vector>

#include "tgahost/cli/system/System.h"
#include "tgahost/cli/system/WideNamesWin.h"

namespace tgahost::cli::sys {
namespace {

constexpr const wchar_t* kWorkingPattern = L".tgahost-*";
constexpr const char* kWorkingPrefix = ".tgahost-";
constexpr uint64_t kStaleTicks = 24ull * 60 * 60 * 10000000;  // a day in 100-ns units
constexpr DWORD kProbeBytes = 1 << 16;

HANDLE AsHandle(File file) {
    return reinterpret_cast<HANDLE>(file);
}

uint64_t Ticks(const FILETIME& time) {
    return (uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Removes this program's working files in `directory` that are more than a day old and that no
// running program holds open (a held one cannot be deleted). Once for each directory in a run.
void RemoveStaleWorkingFiles(const std::string& directory) {
    static std::mutex lock;
    static std::set<std::string> swept;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (!swept.insert(directory).second) return;
    }
    const std::wstring folder = Wide(directory) + L"/";
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + kWorkingPattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
        if (Ticks(now) - Ticks(found.ftLastWriteTime) <= kStaleTicks) continue;
        DeleteFileW((folder + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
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
    RemoveStaleWorkingFiles(directory);
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char ending[32];
        std::snprintf(ending, sizeof ending, "%lx%x", GetTickCount() ^ GetCurrentProcessId(),
                      counter++);
        const std::string path = directory + "/" + kWorkingPrefix + ending;
        // Not shared for deletion: the file is held while it is open.
        HANDLE handle =
            CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            *name = path;
            return reinterpret_cast<File>(handle);
        }
        if (GetLastError() != ERROR_FILE_EXISTS) break;
    }
    return kNoFile;
}

std::string PathToOpen(File, const std::string& name) {
    return name;
}

Placed Place(File file, const std::string& name, const std::string& to, bool replace) {
    const std::wstring from = Wide(name), wideTo = Wide(to);
    if (!CloseHandle(AsHandle(file))) {
        const DWORD error = GetLastError();
        DeleteFileW(from.c_str());
        SetLastError(error);
        return Placed::kFailed;
    }
    // A read-only file is replaced only when asked to (--force): it loses the attribute for the
    // move, and the new file takes it.
    const DWORD old = replace ? GetFileAttributesW(wideTo.c_str()) : INVALID_FILE_ATTRIBUTES;
    const bool readOnly = old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_READONLY) != 0;
    if (readOnly) SetFileAttributesW(wideTo.c_str(), old & ~DWORD(FILE_ATTRIBUTE_READONLY));
    if (MoveFileExW(from.c_str(), wideTo.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0)) {
        if (readOnly) SetFileAttributesW(wideTo.c_str(), old);
        return Placed::kPlaced;
    }
    const DWORD error = GetLastError();
    if (readOnly) SetFileAttributesW(wideTo.c_str(), old);
    DeleteFileW(from.c_str());
    SetLastError(error);
    if (!replace && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)) {
        return Placed::kExists;
    }
    return Placed::kFailed;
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

// Windows has no nameless files: the working files have short names everywhere.
void SimulateNoNamelessFiles(bool) {}

}  // namespace tgahost::cli::sys
