#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tgahost/cli/system/System.h"

namespace tgahost::cli::sys {
namespace {

void (*interruptHandler)(Signal) = nullptr;
volatile std::sig_atomic_t signalled = 0;
std::atomic<bool> diskFull{false};

extern "C" void OnSignal(int number) {
    signalled = 1;
    interruptHandler(number == SIGTERM ? Signal::kTerminate : Signal::kInterrupt);
}

// The program's own writes fail as on a full disk while a test asks for it.
bool FullDisk() {
    if (!diskFull.load()) return false;
    errno = ENOSPC;
    return true;
}

}  // namespace

const File kNoFile = -1;
const char* const kPathSeparators = "/";
const char* const kPluginFileName = "targa_format.so";

std::string LastError() {
    return std::strerror(errno);
}

File OpenToRead(const std::string& path) {
    return open(path.c_str(), O_RDONLY);
}

PathKind KindAt(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return PathKind::kNothing;
    if (S_ISDIR(status.st_mode)) return PathKind::kDirectory;
    return S_ISREG(status.st_mode) ? PathKind::kFile : PathKind::kOther;
}

File CreateUnique(const std::string& stem, std::string* path) {
    std::string pattern = stem + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) return kNoFile;
    *path = name.data();
    // The file gets the permissions that a file made by open() would have.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    return fd;
}

File CreateNameless(const std::string& directory) {
    std::string name = directory + "/.tgahost-spool-XXXXXX";
    std::vector<char> pattern(name.begin(), name.end());
    pattern.push_back('\0');
    int fd = mkstemp(pattern.data());
    if (fd >= 0) unlink(pattern.data());
    return fd;
}

bool Close(File file) {
    return close(int(file)) == 0;
}

int64_t ReadAt(File file, void* bytes, size_t size, uint64_t offset) {
    ssize_t got;
    do {
        got = pread(int(file), bytes, size, off_t(offset));
    } while (got < 0 && errno == EINTR);
    return got;
}

int64_t WriteAt(File file, const void* bytes, size_t size, uint64_t offset) {
    if (FullDisk()) return -1;
    ssize_t written;
    do {
        written = pwrite(int(file), bytes, size, off_t(offset));
    } while (written < 0 && errno == EINTR);
    return written;
}

int64_t SizeOf(File file) {
    struct stat status {};
    return fstat(int(file), &status) == 0 ? int64_t(status.st_size) : -1;
}

int64_t Read(File file, void* bytes, size_t size) {
    ssize_t got;
    do {
        got = read(int(file), bytes, size);
    } while (got < 0 && errno == EINTR && !signalled);
    return got;
}

int64_t Write(File file, const void* bytes, size_t size) {
    if (FullDisk()) return -1;
    ssize_t written;
    do {
        written = write(int(file), bytes, size);
    } while (written < 0 && errno == EINTR && !signalled);
    return written;
}

File StandardInput() {
    return STDIN_FILENO;
}

File StandardOutput() {
    return STDOUT_FILENO;
}

FILE* StreamOn(File file, const char* mode) {
    int fd = dup(int(file));
    if (fd < 0) return nullptr;
    FILE* stream = fdopen(fd, mode);
    if (stream == nullptr) close(fd);
    return stream;
}

FILE* OpenStream(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

bool Replace(const std::string& from, const std::string& to) {
    return rename(from.c_str(), to.c_str()) == 0;
}

void Remove(const std::string& path) {
    unlink(path.c_str());
}

bool MakeDirectory(const std::string& path) {
    return mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && IsDirectory(path));
}

bool IsDirectory(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool IsPlainFile(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::string TemporaryDirectory() {
    const char* directory = std::getenv("TMPDIR");
    std::string path = directory != nullptr && directory[0] != '\0' ? directory : "/tmp";
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// A terminal takes UTF-8 as it is.
void StartConsoleText() {}

void SimulateFullDisk(bool full) {
    diskFull = full;
}

std::string ProgramDirectory() {
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return {};
    std::string path(self, size_t(length));
    return path.substr(0, path.rfind('/') + 1);
}

bool ErrorsGoToTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

bool ErrorsTerminalClearsByEscape() {
    const char* term = std::getenv("TERM");
    return term == nullptr || std::strcmp(term, "dumb") != 0;
}

int ErrorsTerminalColumns() {
    struct winsize size {};
    return ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

void OnInterrupt(void (*handler)(Signal)) {
    interruptHandler = handler;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A reader that goes away mid-output is a failed write, cleaned up like any other.
    signal(SIGPIPE, SIG_IGN);
}

void RemoveAtOnce(const char* path) {
    unlink(path);
}

void ExitAtOnce(const char* message, int code) {
    ssize_t ignored = write(STDERR_FILENO, message, std::strlen(message));
    (void)ignored;
    _exit(code);
}

}  // namespace tgahost::cli::sys
