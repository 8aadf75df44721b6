// The temporary directory that holds the benchmark's files: on a memory file system when it
// has room, so that every read and write meets memory rather than a disk; removed with all its
// files at the end, also when the run is interrupted.
#pragma once

#include <cstdint>
#include <string>

namespace tgabench {

// Bytes free to this user on the file system that holds `path`; 0 when it cannot be told.
uint64_t FreeBytesAt(const std::string& path);
// Whether `path` lies on a memory file system.
bool IsOnTmpfs(const std::string& path);

class WorkDir {
  public:
    // Makes a fresh directory under `parent`, or, when `parent` is empty, under /dev/shm when
    // it has `wanted` bytes free, else under TMPDIR or /tmp. Throws std::runtime_error.
    WorkDir(const std::string& parent, uint64_t wanted);
    ~WorkDir();
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;

    // The path of a file in the directory; the file is removed with it.
    std::string File(const std::string& name);
    const std::string& path() const { return path_; }
    bool onTmpfs() const;
    uint64_t freeBytes() const;
    // Where the files are and what kind of storage holds them, for the report.
    std::string Describe() const;

  private:
    std::string path_;
};

}  // namespace tgabench
