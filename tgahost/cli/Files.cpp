/*
 * Reads and writes bytes at explicit offsets, and ties open files to objects that close them;
 * failures are thrown as runtime errors. An output is built under a hidden temporary name and
 * takes its real one only in Commit; destroyed before that, it deletes the temporary. A spool
 * keeps fixed-size rows in a nameless file, stored and fetched by row number through the same two
 * offset functions.
 */
#include "tgahost/cli/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "tgahost/cli/Interrupt.h"

namespace tgahost::cli {
namespace {

// Reads errno, so it has to run before another call overwrites the failure's code.
std::runtime_error SystemError(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

// A new file of a unique name made from `pattern`, which ends in XXXXXX.
int MakeUnique(std::string* pattern) {
    // mkstemp writes the chosen name into its argument, hence the writable, null-terminated copy.
    std::vector<char> name(pattern->begin(), pattern->end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd >= 0) *pattern = name.data();
    return fd;
}

}  // namespace

void WriteAt(int fd, const void* bytes, size_t size, uint64_t offset, const std::string& what) {
    const auto* next = static_cast<const uint8_t*>(bytes);
    while (size > 0) {
        // May write less than asked: if 60 of 100 bytes at offset 40 go out, the next round writes
        // 40 at offset 100.
        ssize_t written = pwrite(fd, next, size, off_t(offset));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) throw SystemError("cannot write " + what);
        next += written;
        size -= size_t(written);
        offset += uint64_t(written);
    }
}

void ReadAt(int fd, void* bytes, size_t size, uint64_t offset, const std::string& what) {
    auto* next = static_cast<uint8_t*>(bytes);
    while (size > 0) {
        ssize_t got = pread(fd, next, size, off_t(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw SystemError("cannot read " + what);
        // End of file sets no errno, so this message carries no system text.
        if (got == 0) throw std::runtime_error(what + " ends before its data is complete");
        next += got;
        size -= size_t(got);
        offset += uint64_t(got);
    }
}

std::string DirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

InputFile::InputFile(const std::string& path) : fd_(open(path.c_str(), O_RDONLY)) {
    if (fd_ < 0) throw SystemError("cannot open " + path);
}

InputFile::~InputFile() {
    close(fd_);
}

OutputFile::OutputFile(const std::string& path) : path_(path) {
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Placed beside the target because rename() cannot cross file systems.
    temporary_ = DirectoryOf(path) + "/." + name + ".partial-XXXXXX";
    fd_ = MakeUnique(&temporary_);
    if (fd_ < 0) throw SystemError("cannot create " + path);
    // The file gets the permissions that a file made by open() would have.
    mode_t mask = umask(0);
    umask(mask);
    // mkstemp creates the file as 0600; a mask of 022 makes it 0644 here.
    fchmod(fd_, 0666 & ~mask);
    RemoveOnSecondInterrupt(temporary_);
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) close(fd_);
    if (!temporary_.empty()) {
        RemoveOnSecondInterrupt("");
        unlink(temporary_.c_str());
    }
}

void OutputFile::Commit() {
    int fd = fd_;
    // Given up before close(), so that the destructor never closes it twice, even when close()
    // fails.
    fd_ = -1;
    if (close(fd) != 0) throw SystemError("cannot write " + path_);
    if (rename(temporary_.c_str(), path_.c_str()) != 0) throw SystemError("cannot create " + path_);
    RemoveOnSecondInterrupt("");
    // Only now does the destructor stop deleting; a failed close or rename leaves the name set.
    temporary_.clear();
}

SpoolFile::SpoolFile(const std::string& directory, size_t rowBytes) : rowBytes_(rowBytes) {
    std::string name = directory + "/.tgahost-spool-XXXXXX";
    fd_ = MakeUnique(&name);
    if (fd_ < 0) throw SystemError("cannot create a working file in " + directory);
    // The open descriptor keeps the data alive without a name, so nothing remains however the
    // process ends.
    unlink(name.c_str());
}

SpoolFile::~SpoolFile() {
    if (fd_ >= 0) close(fd_);
}

void SpoolFile::Put(int row, int count, const uint8_t* rows) {
    // With 100-byte rows, row 3 starts at byte 300; widening before multiplying avoids int
    // overflow.
    WriteAt(fd_, rows, size_t(count) * rowBytes_, uint64_t(row) * rowBytes_, "the working file");
}

void SpoolFile::Get(int row, uint8_t* bytes) const {
    ReadAt(fd_, bytes, rowBytes_, uint64_t(row) * rowBytes_, "the working file");
}

}  // namespace tgahost::cli
