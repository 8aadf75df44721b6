/*
 * Makes the temporary directory, picks the file system for it and sees to its removal.
 * WorkDir::File enters each path in fixed static arrays, and both the destructor and the handler
 * for SIGINT and SIGTERM go through them in RemoveAll. The arrays belong to the whole process, so
 * only one WorkDir may exist at a time.
 */
#include "bench/WorkDir.h"

#include <linux/magic.h>
#include <signal.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace tgabench {

namespace {

// The names to remove, kept where a signal handler can reach them without allocating.
constexpr int kMaxFiles = 64;
constexpr size_t kMaxPath = 512;
char registeredFiles[kMaxFiles][kMaxPath];
char registeredDir[kMaxPath];
std::atomic<int> fileCount{0};

void RemoveAll() {
    const int n = fileCount.load();
    for (int i = 0; i < n; ++i)
        unlink(registeredFiles[i]);
    // rmdir takes only an empty directory, so a file created there without going through File
    // would keep it in place.
    if (registeredDir[0] != 0) rmdir(registeredDir);
}

extern "C" void RemoveAndExit(int signal) {
    RemoveAll();
    // The status shells use for a death by signal, 130 for SIGINT. Unlike exit, _exit may be
    // called from a signal handler.
    _exit(128 + signal);
}

}  // namespace

uint64_t FreeBytesAt(const std::string& path) {
    struct statvfs status {};
    if (statvfs(path.c_str(), &status) != 0) return 0;
    return uint64_t(status.f_bavail) * status.f_frsize;
}

bool IsOnTmpfs(const std::string& path) {
    struct statfs status {};
    return statfs(path.c_str(), &status) == 0 && status.f_type == TMPFS_MAGIC;
}

WorkDir::WorkDir(const std::string& parent, uint64_t wanted) {
    std::string base = parent;
    if (base.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        base = FreeBytesAt("/dev/shm") >= wanted ? "/dev/shm" : tmp != nullptr ? tmp : "/tmp";
    }
    std::string pattern = base + "/tgabench-XXXXXX";
    // mkdtemp fills in the X's in place. The 64 bytes held back leave room for a file name.
    if (pattern.size() >= kMaxPath - 64 || mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary directory under " + base);
    }
    path_ = pattern;
    std::strncpy(registeredDir, path_.c_str(), kMaxPath - 1);
    struct sigaction action {};
    action.sa_handler = RemoveAndExit;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

WorkDir::~WorkDir() {
    RemoveAll();
    fileCount = 0;
    registeredDir[0] = 0;
}

std::string WorkDir::File(const std::string& name) {
    std::string file = path_ + "/" + name;
    const int n = fileCount.load();
    for (int i = 0; i < n; ++i) {
        if (file == registeredFiles[i]) return file;
    }
    if (n == kMaxFiles || file.size() >= kMaxPath) throw std::runtime_error("too many files");
    std::strncpy(registeredFiles[n], file.c_str(), kMaxPath - 1);
    // Raised only once the name is complete, so a signal in between finds no half-written entry.
    fileCount = n + 1;
    return file;
}

bool WorkDir::onTmpfs() const {
    return IsOnTmpfs(path_);
}

uint64_t WorkDir::freeBytes() const {
    return FreeBytesAt(path_);
}

std::string WorkDir::Describe() const {
    return path_ + (onTmpfs() ? " (tmpfs: files in memory)"
                              : " (disk: files read back from a warm page cache)");
}

}  // namespace tgabench
