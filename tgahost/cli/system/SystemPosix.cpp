#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tgahost/cli/system/Files.h"
#include "tgahost/cli/system/System.h"

namespace tgahost::cli::sys {
namespace {

void (*interruptHandler)(Signal) = nullptr;
volatile std::sig_atomic_t signalled = 0;
std::atomic<bool> diskFull{false};
std::atomic<bool> noNamelessFiles{false};

// The program's working files, where they need a name, are ".tgahost-" and a short ending:
// whatever the output's name, the working file's stays far within 255 bytes.
constexpr const char* kWorkingPrefix = ".tgahost-";
constexpr size_t kWorkingEnding = 8;
constexpr size_t kProbeBytes = 1 << 16;
constexpr int kMostLinks = 40;  // as the system's own limit on a path's symbolic links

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

std::string JoinPath(const std::string& directory, const std::string& name) {
    return directory.empty() || directory.back() == '/' ? directory + name : directory + "/" + name;
}

// A name for a working file that no other is likely to have: the process, a count and the
// clock, as letters and digits.
std::string WorkingName() {
    static std::atomic<uint64_t> counter{0};
    uint64_t seed = uint64_t(getpid()) * 0x9E3779B97F4A7C15ull;
    seed ^= uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    seed ^= ++counter * 0xBF58476D1CE4E5B9ull;
    seed ^= seed >> 31;
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string name = kWorkingPrefix;
    for (size_t i = 0; i < kWorkingEnding; ++i, seed /= 36)
        name += kDigits[seed % 36];
    return name;
}

// A new file under a working name in `directory`, made now: a name that is already there,
// whoever made it, is never taken, so the caller may remove the name it gets.
int CreateNamed(const std::string& directory, std::string* path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = JoinPath(directory, WorkingName());
        // The file gets the permissions that open() gives a new file.
        int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        *path = name;
        return fd;
    }
    errno = EEXIST;
    return -1;
}

// A file in `directory` with no name at all, or -1 with errno EOPNOTSUPP where the file system
// (or the test) makes none.
int OpenNameless(const std::string& directory) {
#ifdef O_TMPFILE
    if (!noNamelessFiles.load())
        return open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
#else
    (void)directory;
#endif
    errno = EOPNOTSUPP;
    return -1;
}

// Whether a failed OpenNameless means only that the file system makes no nameless files.
bool NamelessUnsupported(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// The system's name of an open file, through which a nameless one is given a name.
std::string OpenFilePath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// Gives the new file the permissions, and where it may the owner, of the file it replaces.
void TakeOver(int fd, const struct stat& old) {
    struct stat mine {};
    if (fstat(fd, &mine) == 0 && (mine.st_uid != old.st_uid || mine.st_gid != old.st_gid)) {
        if (fchown(fd, old.st_uid, old.st_gid) != 0) {
            // A user may not give a file away, but may give it a group of theirs.
            int ignored = fchown(fd, mine.st_uid, old.st_gid);
            (void)ignored;
        }
    }
    fchmod(fd, old.st_mode & 0777);
}

// Puts the open nameless file at `to`: straight there when nothing is, else under a working name
// beside it, which then replaces what is there.
Placed PlaceNameless(int fd, const std::string& to, bool replace) {
    const std::string self = OpenFilePath(fd);
    for (;;) {
        struct stat old {};
        const bool exists = stat(to.c_str(), &old) == 0;
        if (exists && !replace) return Placed::kExists;
        if (!exists) {
            if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                return Placed::kPlaced;
            }
            if (errno != EEXIST) return Placed::kFailed;
            // Another file came to `to` meanwhile.
            if (!replace) return Placed::kExists;
            continue;
        }
        if (S_ISREG(old.st_mode)) TakeOver(fd, old);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string name = JoinPath(DirectoryOf(to), WorkingName());
            if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
                if (errno == EEXIST) continue;
                return Placed::kFailed;
            }
            if (rename(name.c_str(), to.c_str()) == 0) return Placed::kPlaced;
            const int error = errno;
            unlink(name.c_str());
            errno = error;
            return Placed::kFailed;
        }
        errno = EEXIST;
        return Placed::kFailed;
    }
}

// Puts the closed named file `name` at `to`.
Placed PlaceNamed(const std::string& name, const std::string& to, bool replace) {
    if (!replace) {
        // A link fails where a file is, so nothing that came meanwhile is replaced.
        if (link(name.c_str(), to.c_str()) == 0) {
            unlink(name.c_str());
            return Placed::kPlaced;
        }
        struct stat old {};
        if (errno == EEXIST || stat(to.c_str(), &old) == 0) {
            unlink(name.c_str());
            return Placed::kExists;
        }
    }
    if (rename(name.c_str(), to.c_str()) == 0) return Placed::kPlaced;
    const int error = errno;
    unlink(name.c_str());
    errno = error;
    return Placed::kFailed;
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

File OpenToWrite(const std::string& path) {
    return open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
}

PathKind KindAt(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return PathKind::kNothing;
    if (S_ISDIR(status.st_mode)) return PathKind::kDirectory;
    return S_ISREG(status.st_mode) ? PathKind::kFile : PathKind::kOther;
}

File CreateNameless(const std::string& directory) {
    int fd = OpenNameless(directory);
    if (fd >= 0 || !NamelessUnsupported(errno)) return fd;
    std::string name;
    fd = CreateNamed(directory, &name);
    if (fd >= 0) unlink(name.c_str());
    return fd;
}

bool IdentityOf(const std::string& path, FileIdentity* identity) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return false;
    identity->volume = uint64_t(status.st_dev);
    identity->index = uint64_t(status.st_ino);
    return true;
}

std::string LinkTarget(const std::string& path) {
    // A device or a pipe is written through its own name (the system's links to an open file,
    // as /dev/stdout, name no path).
    struct stat reached {};
    if (stat(path.c_str(), &reached) == 0 && !S_ISREG(reached.st_mode)) return path;
    std::string at = path;
    for (int hop = 0; hop <= kMostLinks; ++hop) {
        struct stat status {};
        if (lstat(at.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return at;
        std::vector<char> target(size_t(status.st_size > 0 ? status.st_size : PATH_MAX) + 1);
        const ssize_t length = readlink(at.c_str(), target.data(), target.size());
        if (length < 0) return {};
        if (size_t(length) >= target.size()) {
            errno = ENAMETOOLONG;
            return {};
        }
        std::string next(target.data(), size_t(length));
        // A relative link is read from the directory that holds it.
        at = (!next.empty() && next.front() == '/') || DirectoryOf(at) == "."
                 ? next
                 : JoinPath(DirectoryOf(at), next);
    }
    errno = ELOOP;
    return {};
}

bool CanWrite(const std::string& path) {
    return access(path.c_str(), W_OK) == 0;
}

File CreateToPlace(const std::string& directory, std::string* name) {
    name->clear();
    int fd = OpenNameless(directory);
    // The nameless file gets its name through the system's list of open files.
    if (fd >= 0 && access(OpenFilePath(fd).c_str(), F_OK) == 0) return fd;
    if (fd >= 0) {
        close(fd);
    } else if (!NamelessUnsupported(errno)) {
        return kNoFile;
    }
    return CreateNamed(directory, name);
}

File CreateToReopen(const std::string& directory, std::string* path, std::string* name) {
    const File file = CreateToPlace(directory, name);
    if (file != kNoFile) *path = name->empty() ? OpenFilePath(int(file)) : *name;
    return file;
}

File OpenToRewrite(const std::string& path) {
    return open(path.c_str(), O_RDWR | O_TRUNC | O_CLOEXEC | O_NOCTTY);
}

bool LastErrorDenied() {
    return errno == EACCES || errno == EPERM;
}

Placed Place(File file, const std::string& name, const std::string& to, bool replace) {
    const int fd = int(file);
    if (name.empty()) {
        Placed placed = PlaceNameless(fd, to, replace);
        const int error = errno;
        if (close(fd) != 0 && placed == Placed::kPlaced) return Placed::kFailed;
        errno = error;
        return placed;
    }
    struct stat old {};
    if (replace && stat(to.c_str(), &old) == 0 && S_ISREG(old.st_mode)) TakeOver(fd, old);
    if (close(fd) != 0) {
        const int error = errno;
        unlink(name.c_str());
        errno = error;
        return Placed::kFailed;
    }
    return PlaceNamed(name, to, replace);
}

std::string WhyWritesFail(File file) {
    const int fd = int(file);
    struct stat status {};
    if (fstat(fd, &status) != 0) return {};
    // A write at the end fails again for the same reason, or stops short on a full disk.
    std::vector<uint8_t> zeros(kProbeBytes);
    ssize_t written;
    do {
        written = pwrite(fd, zeros.data(), zeros.size(), status.st_size);
    } while (written < 0 && errno == EINTR);
    const int error = errno;
    int ignored = ftruncate(fd, status.st_size);
    (void)ignored;
    if (written < 0) return std::strerror(error);
    struct statvfs volume {};
    if (size_t(written) < zeros.size() && fstatvfs(fd, &volume) == 0 && volume.f_bavail == 0) {
        return std::strerror(ENOSPC);
    }
    return {};
}

void SimulateNoNamelessFiles(bool none) {
    noNamelessFiles = none;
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

}  // namespace tgahost::cli::sys
