// The program writes UTF-8 through the C library. A console shows bytes in its own code page, so
// where standard output or standard error is a console, the C library's descriptor writes into a
// pipe instead, and a thread of ours takes the bytes from it and hands them to the console as
// UTF-16. The system's own standard handles still name the console, so that the progress bar
// sees it and the Ctrl-C handler can write to it at once.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tgahost/cli/system/System.h"
#include "tgahost/cli/system/WideText.h"

namespace tgahost::cli::sys {
namespace {

constexpr DWORD kBlock = 4096;

struct Relay {
    HANDLE pipe = nullptr;     // the end that the thread reads
    HANDLE console = nullptr;  // where it writes
    HANDLE thread = nullptr;
    HANDLE output = nullptr;  // our own handles on the consoles of the descriptors relayed
    HANDLE errors = nullptr;
};
Relay relay;

// A handle of our own on what `handle` is.
HANDLE CopyOf(HANDLE handle) {
    HANDLE copy = nullptr;
    const bool copied = DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0,
                                        FALSE, DUPLICATE_SAME_ACCESS);
    return copied ? copy : nullptr;
}

// A handle of our own on the console that `handle` is, else null. Moving a descriptor closes the
// handle it held, and the C library's descriptors hold the system's standard handles themselves.
HANDLE ConsoleCopy(HANDLE handle) {
    DWORD mode = 0;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) {
        return nullptr;
    }
    return CopyOf(handle);
}

void WriteToConsole(const char* bytes, size_t size) {
    const std::u16string text = Utf16FromUtf8(std::string_view(bytes, size));
    for (size_t done = 0; done < text.size();) {
        DWORD written = 0;
        const DWORD asked = DWORD(std::min<size_t>(text.size() - done, kBlock));
        if (!WriteConsoleW(relay.console, text.data() + done, asked, &written, nullptr) ||
            written == 0) {
            return;
        }
        done += written;
    }
}

// Until every descriptor on the pipe is closed. A character cut between two reads waits for
// the rest of its bytes.
DWORD WINAPI RelayText(void*) {
    char bytes[kBlock + 4];
    size_t kept = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(relay.pipe, bytes + kept, kBlock, &got, nullptr) || got == 0) break;
        const size_t size = kept + got;
        const size_t whole = WholeUtf8Prefix(bytes, size);
        WriteToConsole(bytes, whole);
        kept = size - whole;
        std::memmove(bytes, bytes + whole, kept);
    }
    WriteToConsole(bytes, kept);
    return 0;
}

// Puts the descriptor back on `handle`, in text mode as the C library opened it.
void PointDescriptorAt(int descriptor, HANDLE handle) {
    HANDLE copy = CopyOf(handle);
    if (copy == nullptr) return;
    const int opened = _open_osfhandle(reinterpret_cast<intptr_t>(copy), _O_TEXT | _O_WRONLY);
    if (opened < 0) {
        CloseHandle(copy);
        return;
    }
    _dup2(opened, descriptor);
    _close(opened);
}

// The C library points the system's standard handles at what its descriptors 1 and 2 now hold.
void KeepStandardHandles() {
    if (relay.output != nullptr) SetStdHandle(STD_OUTPUT_HANDLE, relay.output);
    if (relay.errors != nullptr) SetStdHandle(STD_ERROR_HANDLE, relay.errors);
}

// At the end: the descriptors go back to the console, which closes the pipe's last writing end,
// and the thread writes what is left before the program ends.
void FinishConsoleText() {
    std::fflush(stdout);
    std::fflush(stderr);
    if (relay.output != nullptr) PointDescriptorAt(1, relay.output);
    if (relay.errors != nullptr) PointDescriptorAt(2, relay.errors);
    KeepStandardHandles();
    WaitForSingleObject(relay.thread, INFINITE);
    CloseHandle(relay.thread);
    CloseHandle(relay.pipe);
}

}  // namespace

void StartConsoleText() {
    HANDLE output = ConsoleCopy(GetStdHandle(STD_OUTPUT_HANDLE));
    HANDLE errors = ConsoleCopy(GetStdHandle(STD_ERROR_HANDLE));
    HANDLE reading = nullptr, writing = nullptr;
    int descriptor = -1;
    if ((output != nullptr || errors != nullptr) && CreatePipe(&reading, &writing, nullptr, 0)) {
        descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(writing), _O_TEXT | _O_WRONLY);
        if (descriptor < 0) CloseHandle(writing);
    }
    relay.pipe = reading;
    relay.console = output != nullptr ? output : errors;
    if (descriptor >= 0) relay.thread = CreateThread(nullptr, 0, RelayText, nullptr, 0, nullptr);
    if (relay.thread == nullptr) {
        if (descriptor >= 0) _close(descriptor);
        for (HANDLE handle : {reading, output, errors}) {
            if (handle != nullptr) CloseHandle(handle);
        }
        relay = Relay{};
        return;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    // Both streams write each piece at once, in the order written, as they do to a console; on
    // one pipe, output and errors stay in that order.
    if (output != nullptr) {
        relay.output = output;
        _dup2(descriptor, 1);
        std::setvbuf(stdout, nullptr, _IONBF, 0);
    }
    if (errors != nullptr) {
        relay.errors = errors;
        _dup2(descriptor, 2);
        std::setvbuf(stderr, nullptr, _IONBF, 0);
    }
    _close(descriptor);
    KeepStandardHandles();
    std::atexit(FinishConsoleText);
}

}  // namespace tgahost::cli::sys
