#include "tgahost/cli/system/Files.h"

#include <stdexcept>

#include "tgahost/cli/system/Interrupt.h"

namespace tgahost::cli {
namespace {

std::runtime_error SystemError(const std::string& what) {
    return std::runtime_error(what + ": " + sys::LastError());
}

}  // namespace

void WriteAt(sys::File file, const void* bytes, size_t size, uint64_t offset,
             const std::string& what) {
    const auto* next = static_cast<const uint8_t*>(bytes);
    while (size > 0) {
        int64_t written = sys::WriteAt(file, next, size, offset);
        if (written <= 0) throw SystemError("cannot write " + what);
        next += written;
        size -= size_t(written);
        offset += uint64_t(written);
    }
}

void ReadAt(sys::File file, void* bytes, size_t size, uint64_t offset, const std::string& what) {
    auto* next = static_cast<uint8_t*>(bytes);
    while (size > 0) {
        int64_t got = sys::ReadAt(file, next, size, offset);
        if (got < 0) throw SystemError("cannot read " + what);
        if (got == 0) throw std::runtime_error(what + " ends before its data is complete");
        next += got;
        size -= size_t(got);
        offset += uint64_t(got);
    }
}

std::string DirectoryOf(const std::string& path) {
    size_t slash = path.find_last_of(sys::kPathSeparators);
    if (slash == std::string::npos) return ".";
    if (slash == 0) return path.substr(0, 1);
    return path.substr(0, slash);
}

InputFile::InputFile(const std::string& path) : file_(sys::OpenToRead(path)) {
    if (file_ == sys::kNoFile) throw SystemError("cannot open " + path);
}

InputFile::~InputFile() {
    sys::Close(file_);
}

OutputFile::OutputFile(const std::string& path) : path_(path) {
    size_t slash = path.find_last_of(sys::kPathSeparators);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    file_ = sys::CreateUnique(DirectoryOf(path) + "/." + name + ".partial-", &temporary_);
    if (file_ == sys::kNoFile) throw SystemError("cannot create " + path);
    RemoveOnSecondInterrupt(temporary_);
}

OutputFile::~OutputFile() {
    if (file_ != sys::kNoFile) sys::Close(file_);
    if (!temporary_.empty()) {
        RemoveOnSecondInterrupt("");
        sys::Remove(temporary_);
    }
}

void OutputFile::Commit() {
    sys::File file = file_;
    file_ = sys::kNoFile;
    if (!sys::Close(file)) throw SystemError("cannot write " + path_);
    if (!sys::Replace(temporary_, path_)) throw SystemError("cannot create " + path_);
    RemoveOnSecondInterrupt("");
    temporary_.clear();
}

SpoolFile::SpoolFile(const std::string& directory, size_t rowBytes) : rowBytes_(rowBytes) {
    file_ = sys::CreateNameless(directory);
    if (file_ == sys::kNoFile) throw SystemError("cannot create a working file in " + directory);
}

SpoolFile::~SpoolFile() {
    if (file_ != sys::kNoFile) sys::Close(file_);
}

void SpoolFile::Put(int row, int count, const uint8_t* rows) {
    WriteAt(file_, rows, size_t(count) * rowBytes_, uint64_t(row) * rowBytes_, "the working file");
}

void SpoolFile::Get(int row, uint8_t* bytes) const {
    ReadAt(file_, bytes, rowBytes_, uint64_t(row) * rowBytes_, "the working file");
}

}  // namespace tgahost::cli
