/*
 * Provides the file work behind reads and saves: path handling, complete reads and writes at an
 * offset, and classes that own open files. An OutputFile collects its data in a working file, and
 * Commit then sends that to a stream or puts it in place under its final name; without Commit the
 * working file is discarded. The exception is a forced rewrite in place, which changes the target
 * as it is written. StandardInputCopy and SpoolFile keep data in working files of their own.
 * Failures are thrown, with the system's reason where there is one.
 */
#include "tgahost/cli/system/Files.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "tgahost/cli/system/Interrupt.h"

namespace tgahost::cli {
namespace {

constexpr const char* kStandardOutputName = "standard output";
constexpr size_t kCopyBlock = 1 << 20;

// Reads the system's last error, so it has to be called before another system call can replace
// that error.
std::runtime_error SystemError(const std::string& what) {
    return std::runtime_error(what + ": " + sys::LastError());
}

// All of `size` bytes to a pipe or a file at its position.
void WriteAll(sys::File file, const uint8_t* bytes, size_t size, const std::string& what) {
    while (size > 0) {
        int64_t written = sys::Write(file, bytes, size);
        if (written <= 0) {
            // An interrupt can be what ended the write, so it is looked for first and reported as
            // a stop, not as a write error.
            if (Interrupted()) throw Cancelled{};
            throw SystemError("cannot write " + what);
        }
        bytes += written;
        size -= size_t(written);
    }
}

}  // namespace

// A system write may take fewer bytes than offered, so the loop goes on from where it stopped. A
// write of 0 bytes counts as a failure; otherwise the loop could run for ever.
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
        // Reading 0 bytes means the end of the file, which is no system error, so the message
        // carries no system reason.
        if (got == 0) throw std::runtime_error(what + " ends before its data is complete");
        next += got;
        size -= size_t(got);
        offset += uint64_t(got);
    }
}

// "a/b.tga" gives "a", "b.tga" gives "." and "/b.tga" gives "/", the root keeping its separator.
std::string DirectoryOf(const std::string& path) {
    size_t slash = path.find_last_of(sys::kPathSeparators);
    if (slash == std::string::npos) return ".";
    if (slash == 0) return path.substr(0, 1);
    return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of(sys::kPathSeparators);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Only the last extension goes: "a/b.tar.gz" gives "b.tar". A name whose only dot comes first,
// such as ".png", is kept whole.
std::string Stem(const std::string& path) {
    std::string name = BaseName(path);
    size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

void MakeDirectories(const std::string& path) {
    if (path.empty() || sys::IsDirectory(path)) return;
    const std::string parent = DirectoryOf(path);
    // Parents are made first, so "a/b/c" makes a, a/b and then a/b/c. A root is its own parent,
    // and comparing the two ends the recursion there.
    if (parent != path && parent != ".") MakeDirectories(parent);
    if (!sys::MakeDirectory(path)) throw SystemError("cannot make the directory " + path);
}

InputFile::InputFile(const std::string& path) : file_(sys::OpenToRead(path)) {
    if (file_ == sys::kNoFile) throw SystemError("cannot open " + path);
}

InputFile::~InputFile() {
    sys::Close(file_);
}

// Copies standard input to its end into a working file, since a pipe cannot be read at an offset
// as a file can.
StandardInputCopy::StandardInputCopy() {
    const std::string directory = sys::TemporaryDirectory();
    file_ = sys::CreateToReopen(directory, &path_, &name_);
    if (file_ == sys::kNoFile) throw SystemError("cannot create a working file in " + directory);
    try {
        std::vector<uint8_t> block(kCopyBlock);
        uint64_t offset = 0;
        for (;;) {
            if (Interrupted()) throw Cancelled{};
            int64_t got = sys::Read(sys::StandardInput(), block.data(), block.size());
            if (got == 0) break;
            if (got < 0) {
                if (Interrupted()) throw Cancelled{};
                throw SystemError("cannot read standard input");
            }
            WriteAt(file_, block.data(), size_t(got), offset, "a working file in " + directory);
            offset += uint64_t(got);
        }
    } catch (...) {
        // A constructor that throws gets no destructor call, so the working file has to be closed
        // and removed here.
        sys::Close(file_);
        if (!name_.empty()) sys::Remove(name_);
        throw;
    }
}

StandardInputCopy::~StandardInputCopy() {
    sys::Close(file_);
    if (!name_.empty()) sys::Remove(name_);
}

// Tells beforehand whether an existing file will be left alone: true only for a regular file when
// replace is false. When it may be replaced, one that cannot be written throws unless force is
// set.
bool OutputIsKept(const std::string& path, bool replace, bool force) {
    if (IsStandardStream(path)) return false;
    const std::string target = sys::LinkTarget(path);
    if (target.empty()) throw SystemError("cannot create " + path);
    if (sys::KindAt(target) != sys::PathKind::kFile) return false;
    if (!replace) return true;
    if (!force && !sys::CanWrite(target)) throw SystemError("cannot overwrite " + path);
    return false;
}

// Chooses one of three ways to write, which Commit later follows: a nameless working file to be
// copied to a stream or device, a named working file beside the target, or, as a last resort under
// force, the target itself.
OutputFile::OutputFile(const std::string& path, bool replace, bool force)
    : path_(path), replace_(replace) {
    sys::PathKind kind = sys::PathKind::kNothing;
    if (IsStandardStream(path)) {
        path_ = kStandardOutputName;
        destination_ = sys::StandardOutput();
    } else {
        target_ = sys::LinkTarget(path);
        if (target_.empty()) throw SystemError("cannot create " + path);
        kind = sys::KindAt(target_);
        // A device or a pipe is written to, never replaced, as standard output is.
        if (kind == sys::PathKind::kOther) {
            destination_ = sys::OpenToWrite(path);
            if (destination_ == sys::kNoFile) throw SystemError("cannot open " + path);
            ownDestination_ = true;
        }
    }
    if (destination_ != sys::kNoFile) {
        workDirectory_ = sys::TemporaryDirectory();
        file_ = sys::CreateNameless(workDirectory_);
        if (file_ == sys::kNoFile) {
            throw SystemError("cannot create a working file in " + workDirectory_);
        }
        return;
    }
    // -n writes no file that the user did not ask for by its own name, as cp -n.
    if (!replace && kind == sys::PathKind::kNothing && target_ != path) {
        throw std::runtime_error("not writing through the dangling link " + path);
    }
    // Working in the target's own directory means that the finished file need not cross to another
    // file system when it is placed.
    workDirectory_ = DirectoryOf(target_);
    file_ = sys::CreateToPlace(workDirectory_, &temporary_);
    if (file_ != sys::kNoFile) return;
    // Writing in place is considered only when a file exists and the system denied the new one;
    // other failures end here.
    if (kind != sys::PathKind::kFile) throw SystemError("cannot create " + path);
    if (!sys::LastErrorDenied()) throw SystemError("cannot replace " + path);
    if (!force) {
        throw std::runtime_error("cannot replace " + path +
                                 ": its folder cannot take a new file (--force writes over it "
                                 "in place)");
    }
    file_ = sys::OpenToRewrite(target_);
    if (file_ == sys::kNoFile) throw SystemError("cannot overwrite " + path);
    inPlace_ = true;
}

OutputFile::~OutputFile() {
    if (file_ != sys::kNoFile) sys::Close(file_);
    if (ownDestination_ && destination_ != sys::kNoFile) sys::Close(destination_);
    // Still set only when Commit did not reach Place, so an abandoned save leaves no working file
    // behind.
    if (!temporary_.empty()) sys::Remove(temporary_);
}

// Finishes the output and may succeed only once, as it gives up file_. It returns false when Place
// neither placed the file nor failed, and throws when the output could not be completed.
bool OutputFile::Commit() {
    if (destination_ != sys::kNoFile) {
        std::vector<uint8_t> block(kCopyBlock);
        const int64_t size = sys::SizeOf(file_);
        if (size < 0) throw SystemError("cannot read a working file in " + workDirectory_);
        for (uint64_t offset = 0; offset < uint64_t(size);) {
            // With blocks of 1048576 bytes, a file of 2500000 goes out as two full blocks and one
            // of 402848.
            const size_t count = size_t(std::min<uint64_t>(block.size(), uint64_t(size) - offset));
            ReadAt(file_, block.data(), count, offset, "a working file in " + workDirectory_);
            WriteAll(destination_, block.data(), count, path_);
            offset += count;
        }
        sys::Close(file_);
        file_ = sys::kNoFile;
        if (ownDestination_) {
            const sys::File destination = destination_;
            // Cleared before the close, so that the destructor does not close the handle again if
            // this throws. The result matters because a write error may show up only at the close.
            destination_ = sys::kNoFile;
            if (!sys::Close(destination)) throw SystemError("cannot write " + path_);
        }
        return true;
    }
    sys::File file = file_;
    file_ = sys::kNoFile;
    if (inPlace_) {
        if (!sys::Close(file)) throw SystemError("cannot write " + path_);
        return true;
    }
    const sys::Placed placed = sys::Place(file, temporary_, target_, replace_);
    // Taken at once, before the KindAt call below can change the system's last error.
    const std::string reason = sys::LastError();
    // Place leaves nothing under the working name, whatever became of it.
    temporary_.clear();
    if (placed == sys::Placed::kFailed) {
        // The file there, if any, is the one that could not be removed.
        const bool there = sys::KindAt(target_) != sys::PathKind::kNothing;
        throw std::runtime_error((there ? "cannot replace " : "cannot create ") + path_ + ": " +
                                 reason);
    }
    return placed == sys::Placed::kPlaced;
}

std::string OutputFile::WhyWritesFail() const {
    return file_ == sys::kNoFile ? std::string() : sys::WhyWritesFail(file_);
}

// Names the file that the writes really go to, so that a full disk is blamed on the temporary
// directory and not on standard output.
std::string OutputFile::writtenName() const {
    return destination_ != sys::kNoFile ? "a working file in " + workDirectory_ : path_;
}

SpoolFile::SpoolFile(const std::string& directory, size_t rowBytes)
    : what_("a working file in " + directory), rowBytes_(rowBytes) {
    file_ = sys::CreateNameless(directory);
    if (file_ == sys::kNoFile) throw SystemError("cannot create a working file in " + directory);
}

SpoolFile::~SpoolFile() {
    if (file_ != sys::kNoFile) sys::Close(file_);
}

// Row r starts at r times rowBytes_, worked out in 64 bits: with rows of 120000 bytes, row 29999
// starts at 3599880000, more than a 32-bit int holds. Rows may be put in any order and written
// again.
void SpoolFile::Put(int row, int count, const uint8_t* rows) {
    WriteAt(file_, rows, size_t(count) * rowBytes_, uint64_t(row) * rowBytes_, what_);
}

// Throws when the row lies beyond what has been put, as the file then ends too soon.
void SpoolFile::Get(int row, uint8_t* bytes) const {
    ReadAt(file_, bytes, rowBytes_, uint64_t(row) * rowBytes_, what_);
}

}  // namespace tgahost::cli
