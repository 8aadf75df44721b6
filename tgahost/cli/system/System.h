// The few operating-system calls of the program, one small file per system. Files are the
// system's own handles (a descriptor on POSIX, a HANDLE on Windows), because that is what the
// host passes the plug-in in the record.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tgahost::cli::sys {

using File = intptr_t;
extern const File kNoFile;

// The characters that end a directory in a path.
extern const char* const kPathSeparators;
// The plug-in module's file name, as the build makes it.
extern const char* const kPluginFileName;

// Each call that fails leaves the system's reason for LastError, in words.
std::string LastError();

File OpenToRead(const std::string& path);
// An existing file, device or pipe, opened for writing at its start, without emptying it.
File OpenToWrite(const std::string& path);
// What `path` names, without opening it: kOther is a pipe, a device or a socket.
enum class PathKind { kNothing, kFile, kDirectory, kOther };
PathKind KindAt(const std::string& path);
// A new file in `directory` with no name left in it: it is gone once closed, or the program ends.
File CreateNameless(const std::string& directory);
bool Close(File file);

// Bytes at an offset, without moving the file's position: how many moved, 0 at the end of a
// read, -1 on failure. A call may move fewer bytes than asked.
int64_t ReadAt(File file, void* bytes, size_t size, uint64_t offset);
int64_t WriteAt(File file, const void* bytes, size_t size, uint64_t offset);
int64_t SizeOf(File file);
// Bytes at the file's position, as a pipe gives and takes them: how many moved, 0 at the end of
// a read, -1 on failure, and -1 too when an interrupt (OnInterrupt) arrived while it waited.
int64_t Read(File file, void* bytes, size_t size);
int64_t Write(File file, const void* bytes, size_t size);
File StandardInput();
File StandardOutput();
// A C stream on its own duplicate of `file`, so that closing it leaves `file` open.
FILE* StreamOn(File file, const char* mode);

// A C stream on the file at `path`, as fopen opens one (errno says why when it cannot).
FILE* OpenStream(const std::string& path, const char* mode);

void Remove(const std::string& path);
// Makes the directory `path` (its parent must exist); true when it is a directory afterwards,
// made now or before.
bool MakeDirectory(const std::string& path);
bool IsDirectory(const std::string& path);
// Whether `path` names a plain file, which may be opened and read more than once (a pipe may
// not); false when it cannot be told.
bool IsPlainFile(const std::string& path);
// Where working files go that belong beside no output: $TMPDIR or /tmp, the user's temporary
// directory on Windows. No separator at the end.
std::string TemporaryDirectory();

// A file's identity, the same through every name it has: device and index on POSIX, the
// volume's serial number and the file's index on Windows.
struct FileIdentity {
    uint64_t volume = 0;
    uint64_t index = 0;
    bool operator==(const FileIdentity& other) const {
        return volume == other.volume && index == other.index;
    }
};
// The identity of the file that `path` names, its symbolic links followed; false when there is
// none.
bool IdentityOf(const std::string& path, FileIdentity* identity);

// The file that a write to `path` reaches: `path` itself, or where its chain of symbolic links
// ends, which need not exist. Empty when the chain goes round or cannot be read (LastError).
std::string LinkTarget(const std::string& path);
// Whether the existing file `path` could be opened for writing; false leaves the reason.
bool CanWrite(const std::string& path);

// A new file in `directory`, readable and writable, that becomes a file at Place and that the
// system removes, however the program ends, until then: on Linux a nameless one where the file
// system makes them; on Windows one whose deletion is pending from the start, which Place
// cancels once the file is complete. Else (a Linux file system without nameless files, a
// Windows one that refuses the pending deletion) a file under a short hidden name of this
// program's, made new (a name that was there is never taken), put in `name`, which the caller
// removes on every way out; `name` is empty when the system removes the file.
File CreateToPlace(const std::string& directory, std::string* name);
// A new file in `directory` that the program's readers open again by `path` while it is open:
// it goes when it is closed, or the program ends, unless it has a `name` (as CreateToPlace),
// which the caller removes.
File CreateToReopen(const std::string& directory, std::string* path, std::string* name);
// An existing file, emptied and opened for reading and writing: the output written over in
// place.
File OpenToRewrite(const std::string& path);
// Whether the last call failed for want of permission (in a folder, to make a file there).
bool LastErrorDenied();
// How Place went.
enum class Placed { kPlaced, kExists, kFailed };
// Closes `file`, made by CreateToPlace (`name` as it gave), and puts it at `to`, on Windows by
// its handle, so that it is never without the system's removal or its place. A file already
// at `to` is replaced, its permissions (and owner, where the system lets) given to the new one
// first, unless `replace` is false: then it stays, and the answer is kExists. A new file gets
// the permissions that open() gives one. kFailed leaves the reason, and nothing at `name`.
Placed Place(File file, const std::string& name, const std::string& to, bool replace);
// After the plug-in failed to write `file`: the system's reason in words, where it can be found
// (a full file system, a write that fails again); empty when it cannot.
std::string WhyWritesFail(File file);

// For tests: while set, CreateToPlace and CreateNameless make named files as where the file
// system has no nameless ones, or (Windows) refuses the pending deletion.
void SimulateNoNamelessFiles(bool none);

// Paths and text are UTF-8 throughout; where standard output or standard error is a Windows
// console, what the program writes there reaches it as UTF-16, so that every character shows
// whatever the console's code page. Pipes and files, and POSIX terminals, get the bytes as they
// are. Called once, first.
void StartConsoleText();

#ifdef _WIN32
// The program's arguments after its name, from the system's UTF-16, with the wildcards that the
// Windows shells leave unexpanded expanded (Wildcards.h).
std::vector<std::string> ProgramArguments(int argc, wchar_t** argv);
#endif

// For tests: while set, the program's own writes (WriteAt, Write) fail as on a full disk.
void SimulateFullDisk(bool full);

// The directory of the running program, ending in a separator; empty when unknown.
std::string ProgramDirectory();
// Whether standard error is a terminal, on which a line is redrawn after a carriage return.
bool ErrorsGoToTerminal();
// Whether that terminal clears the rest of a line on the escape ESC [ K rather than show it as
// text; where it does not, a line is cleared with spaces.
bool ErrorsTerminalClearsByEscape();
// How many characters a line of that terminal holds; 0 when unknown.
int ErrorsTerminalColumns();

// What `handler` is called for: Ctrl-C, or a request to end the program (SIGTERM; closing the
// console on Windows).
enum class Signal { kInterrupt, kTerminate };
// Calls `handler` on each, on any thread; it may only touch atomic memory.
void OnInterrupt(void (*handler)(Signal));

}  // namespace tgahost::cli::sys
