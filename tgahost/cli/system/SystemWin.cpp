/*
 * Carries out the program's file, console and interrupt calls with the Win32 API. Paths come in as
 * UTF-8 and go through Wide to the system's UTF-16 functions; text from the system comes back
 * through Narrow. A File is the HANDLE itself cast to an integer, so the helpers cast back and
 * forth and own nothing. Failures are reported through the thread's last-error value, which
 * LastError puts in words, so it has to be asked before another system call replaces that value;
 * OpenStream maps a failed open to errno instead. The state shared between calls is the interrupt
 * handler, the simulated full disk and the counter behind new file names.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "tgahost/cli/system/System.h"
#include "tgahost/cli/system/WideNamesWin.h"

namespace tgahost::cli::sys {
namespace {

void (*interruptHandler)(Signal) = nullptr;
// A LONG because SimulateFullDisk sets it with InterlockedExchange, while writes on other threads
// may be reading it.
volatile LONG diskFull = 0;

// The program's own writes fail as on a full disk while a test asks for it.
bool FullDisk() {
    if (diskFull == 0) return false;
    SetLastError(ERROR_DISK_FULL);
    return true;
}

// The system calls this on a thread of its own, so the handler runs beside the program's other
// threads. TRUE ends the search for handlers, which keeps the default one from ending the process
// on Ctrl-C or Ctrl-Break; after a close event Windows ends the process anyway once this returns.
// Other events, such as logoff, get FALSE and pass to the next handler.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    interruptHandler(event == CTRL_CLOSE_EVENT ? Signal::kTerminate : Signal::kInterrupt);
    return TRUE;
}

HANDLE AsHandle(File file) {
    return reinterpret_cast<HANDLE>(file);
}

File AsFile(HANDLE handle) {
    return reinterpret_cast<File>(handle);
}

// Splits the offset into the two 32-bit halves that Win32 takes: 0x100000002 becomes Offset 2 and
// OffsetHigh 1.
OVERLAPPED At(uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = DWORD(offset);
    at.OffsetHigh = DWORD(offset >> 32);
    return at;
}

// A transfer at an offset moves a synchronous handle's position: the caller's is put back.
template <typename Transfer>
int64_t KeepingPosition(File file, size_t size, Transfer transfer) {
    LARGE_INTEGER zero{}, here{};
    if (!SetFilePointerEx(AsHandle(file), zero, &here, FILE_CURRENT)) return -1;
    DWORD done = 0;
    // Win32 counts bytes in 32 bits, so a larger request is cut to 4294967295 bytes and the caller
    // sees a short transfer, which the contract of ReadAt and WriteAt allows.
    const DWORD asked = size > MAXDWORD ? MAXDWORD : DWORD(size);
    const bool moved = transfer(asked, &done);
    // Taken before the position is put back, since that call may overwrite the transfer's own
    // error.
    const DWORD error = GetLastError();
    SetFilePointerEx(AsHandle(file), here, nullptr, FILE_BEGIN);
    if (moved) return done;
    // With an OVERLAPPED offset, a read that starts at or past the end fails with this error
    // instead of succeeding with 0 bytes; callers are promised 0 there.
    if (error == ERROR_HANDLE_EOF) return 0;
    SetLastError(error);
    return -1;
}

// A file that did not exist before, named `stem` and an ending of our own.
File CreateNew(const std::string& stem, DWORD share, DWORD flags, std::string* path) {
    // Tells apart names made within one tick of GetTickCount, which may last several milliseconds.
    // CREATE_NEW is what guarantees that an existing file is never opened.
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char ending[32];
        std::snprintf(ending, sizeof ending, "%lx-%lx-%x", GetCurrentProcessId(), GetTickCount(),
                      counter++);
        std::string name = stem + ending;
        HANDLE handle = CreateFileW(Wide(name).c_str(), GENERIC_READ | GENERIC_WRITE, share,
                                    nullptr, CREATE_NEW, flags, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            *path = name;
            return AsFile(handle);
        }
        // Only a name already in use is worth another try; a missing folder or a refusal would
        // fail the same way each time, and its error is left for LastError.
        if (GetLastError() != ERROR_FILE_EXISTS) break;
    }
    return reinterpret_cast<File>(INVALID_HANDLE_VALUE);
}

}  // namespace

// The value CreateFileW returns on failure, so a failed open passed through AsFile equals kNoFile
// without translation.
const File kNoFile = reinterpret_cast<File>(INVALID_HANDLE_VALUE);
const char* const kPathSeparators = "/\\";
const char* const kPluginFileName = "targa_format.dll";

std::string LastError() {
    // Read first, because the calls that follow may change it.
    const DWORD code = GetLastError();
    wchar_t text[512] = {};
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, text, DWORD(std::size(text)), nullptr);
    // System messages usually end in a full stop and a line break; both go, so that the text fits
    // inside a longer message.
    while (length > 0 &&
           (text[length - 1] == L'\n' || text[length - 1] == L'\r' || text[length - 1] == L'.')) {
        --length;
    }
    return length > 0 ? Narrow(text, length) : "error " + std::to_string(code);
}

// An input is read as POSIX systems read one, whoever else has it open: a copy of standard
// input is one that the program itself holds, to be deleted when it closes (CreateToReopen).
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

File OpenToRead(const std::string& path) {
    return AsFile(CreateFileW(Wide(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
}

PathKind KindAt(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    // Any failure to read the attributes counts as nothing there, a refused access as well as a
    // missing name.
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::kNothing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::kDirectory : PathKind::kFile;
}

File CreateNameless(const std::string& directory) {
    // Windows removes a file only once it is closed: this one goes when its handle does.
    std::string name;
    // Sharing only deletion keeps others from opening the file to read or write while this handle
    // is open. The name is dropped because closing the handle does the removal.
    return CreateNew(directory + "/.tgahost-spool-", FILE_SHARE_DELETE,
                     FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, &name);
}

bool Close(File file) {
    return CloseHandle(AsHandle(file)) != 0;
}

int64_t ReadAt(File file, void* bytes, size_t size, uint64_t offset) {
    return KeepingPosition(file, size, [&](DWORD asked, DWORD* done) {
        OVERLAPPED at = At(offset);
        return ReadFile(AsHandle(file), bytes, asked, done, &at) != 0;
    });
}

int64_t WriteAt(File file, const void* bytes, size_t size, uint64_t offset) {
    // Checked before the position is touched, so a simulated failure leaves the handle as it was.
    if (FullDisk()) return -1;
    return KeepingPosition(file, size, [&](DWORD asked, DWORD* done) {
        OVERLAPPED at = At(offset);
        return WriteFile(AsHandle(file), bytes, asked, done, &at) != 0;
    });
}

int64_t SizeOf(File file) {
    LARGE_INTEGER size{};
    return GetFileSizeEx(AsHandle(file), &size) ? int64_t(size.QuadPart) : -1;
}

int64_t Read(File file, void* bytes, size_t size) {
    DWORD done = 0;
    const DWORD asked = size > MAXDWORD ? MAXDWORD : DWORD(size);
    if (ReadFile(AsHandle(file), bytes, asked, &done, nullptr)) return done;
    // A pipe whose writer has gone is the end of the input.
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

int64_t Write(File file, const void* bytes, size_t size) {
    if (FullDisk()) return -1;
    DWORD done = 0;
    const DWORD asked = size > MAXDWORD ? MAXDWORD : DWORD(size);
    return WriteFile(AsHandle(file), bytes, asked, &done, nullptr) ? int64_t(done) : -1;
}

File StandardInput() {
    return AsFile(GetStdHandle(STD_INPUT_HANDLE));
}

File StandardOutput() {
    return AsFile(GetStdHandle(STD_OUTPUT_HANDLE));
}

FILE* StreamOn(File file, const char* mode) {
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), AsHandle(file), GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
        return nullptr;
    }
    // Binary mode keeps the C library from translating line ends or stopping at a Ctrl-Z byte.
    const int flags = _O_BINARY | (std::strchr(mode, 'r') != nullptr ? _O_RDONLY : 0);
    // On success the descriptor owns the duplicate, and the stream then owns the descriptor. So a
    // failure here closes the handle, while a failure of _fdopen closes the descriptor, which
    // closes the handle with it; doing both would close it twice.
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(copy), flags);
    if (fd < 0) {
        CloseHandle(copy);
        return nullptr;
    }
    FILE* stream = _fdopen(fd, mode);
    if (stream == nullptr) _close(fd);
    return stream;
}

FILE* OpenStream(const std::string& path, const char* mode) {
    if (std::strcmp(mode, "rb") != 0) return _wfopen(Wide(path).c_str(), Wide(mode).c_str());
    // Opened as OpenToRead opens a file, which _wfopen's sharing cannot.
    HANDLE handle = AsHandle(OpenToRead(path));
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Callers read errno, as after fopen, so the Win32 error is mapped to the nearest of three
        // values, EIO standing for the rest.
        errno = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ? EACCES
                : error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ENOENT
                                                                                 : EIO;
        return nullptr;
    }
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | _O_RDONLY);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    FILE* stream = _fdopen(fd, mode);
    if (stream == nullptr) _close(fd);
    return stream;
}

void Remove(const std::string& path) {
    DeleteFileW(Wide(path).c_str());
}

bool MakeDirectory(const std::string& path) {
    // The same error comes back when a plain file has the name, so IsDirectory decides.
    return CreateDirectoryW(Wide(path).c_str(), nullptr) != 0 ||
           (GetLastError() == ERROR_ALREADY_EXISTS && IsDirectory(path));
}

bool IsDirectory(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsPlainFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

std::string TemporaryDirectory() {
    wchar_t path[MAX_PATH + 1] = {};
    DWORD length = GetTempPathW(DWORD(std::size(path)), path);
    // When the buffer is too small the result is the size needed, not a length, so it must not be
    // used to read the buffer.
    if (length == 0 || length >= std::size(path)) return ".";
    std::string directory = Narrow(path, length);
    while (directory.size() > 3 && (directory.back() == '\\' || directory.back() == '/'))
        directory.pop_back();
    return directory;
}

void SimulateFullDisk(bool full) {
    InterlockedExchange(&diskFull, full ? 1 : 0);
}

std::string ProgramDirectory() {
    wchar_t self[MAX_PATH + 1];
    DWORD length = GetModuleFileNameW(nullptr, self, DWORD(std::size(self)));
    // A path that does not fit is cut short and the full buffer size returned, so that length
    // means the directory is unknown.
    if (length == 0 || length >= std::size(self)) return {};
    std::string path = Narrow(self, length);
    return path.substr(0, path.find_last_of(kPathSeparators) + 1);
}

bool ErrorsGoToTerminal() {
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console handle, so a standard error sent to a file or pipe
    // gives false.
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

// Asking also switches escape processing on where it was off, and leaves it on for the lines
// written afterwards.
bool ErrorsTerminalClearsByEscape() {
    HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(errors, &mode)) return false;
    // Consoles before Windows 10 refuse the mode.
    if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0 &&
        !SetConsoleMode(errors, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
        return false;
    }
    // Wine's console takes the mode but shows the escapes as text.
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll == nullptr || GetProcAddress(ntdll, "wine_get_version") == nullptr;
}

int ErrorsTerminalColumns() {
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &screen)) return 0;
    // The visible window's width, not the buffer's, which may be wider. Both edges are inclusive:
    // columns 0 to 119 give 120.
    return screen.srWindow.Right - screen.srWindow.Left + 1;
}

void OnInterrupt(void (*handler)(Signal)) {
    // Stored before registration, because an event may arrive as soon as the system knows of
    // OnConsoleEvent, which calls the pointer without a null check.
    interruptHandler = handler;
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

}  // namespace tgahost::cli::sys
