// Running the built tgahost as a person would, and the peer tools that check its files.
#pragma once

#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/TempFile.h"
#include "tests/support/TgaBuilder.h"

namespace tgatest {

struct Outcome {
    int exitCode = -1;  // -1 when the program did not exit by itself
    std::string out;
    std::string err;
    long maxRssKiB = 0;
};

// tgahost and `args` as execv takes them, the strings kept beside the pointers into them.
class TgahostArgv {
  public:
    explicit TgahostArgv(const std::vector<std::string>& args) : strings_{TGAHOST_PATH} {
        strings_.insert(strings_.end(), args.begin(), args.end());
        for (std::string& arg : strings_)
            pointers_.push_back(arg.data());
        pointers_.push_back(nullptr);
    }
    // In the child of a fork: becomes tgahost, or ends with 127 when it cannot.
    [[noreturn]] void Exec() {
        execv(pointers_[0], pointers_.data());
        _exit(127);
    }

  private:
    std::vector<std::string> strings_;
    std::vector<char*> pointers_;
};

// Runs tgahost with `args`; `meanwhile` gets the child's process id before the test waits.
inline Outcome RunTgahost(const std::vector<std::string>& args,
                          const std::function<void(pid_t)>& meanwhile = {}) {
    TempFile out, err;
    TgahostArgv argv(args);
    Outcome outcome;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(int(out.handle()), STDOUT_FILENO);
        dup2(int(err.handle()), STDERR_FILENO);
        argv.Exec();
    }
    if (meanwhile) meanwhile(pid);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status)) {
        outcome.exitCode = WEXITSTATUS(status);
    }
    outcome.maxRssKiB = usage.ru_maxrss;
    std::vector<uint8_t> bytes = out.Contents();
    outcome.out.assign(bytes.begin(), bytes.end());
    bytes = err.Contents();
    outcome.err.assign(bytes.begin(), bytes.end());
    return outcome;
}

// How many files in `directory` the process `pid` holds open, with a name there or none (a
// nameless one shows as "DIR/#N (deleted)").
inline int FilesHeldIn(pid_t pid, const std::string& directory) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    int count = 0;
    DIR* listing = opendir(fds.c_str());
    if (listing == nullptr) return 0;
    while (const dirent* entry = readdir(listing)) {
        char target[4096];
        const ssize_t length =
            readlink((fds + "/" + entry->d_name).c_str(), target, sizeof target - 1);
        if (length > 0 && std::string(target, size_t(length)).rfind(directory + "/", 0) == 0) {
            ++count;
        }
    }
    closedir(listing);
    return count;
}

inline std::vector<uint8_t> Text(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

inline std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline std::string SamplePath(const std::string& name) {
    return std::string(TGA_SAMPLES_DIR) + "/" + name;
}

// Debian's tools, found where Debian puts them: a `convert` earlier on PATH may be another one.
inline bool HaveImageMagick() {
    return access("/usr/bin/convert", X_OK) == 0;
}
inline bool HavePillow() {
    return access("/usr/bin/python3", X_OK) == 0 &&
           std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") == 0;
}

// Runs a shell command and returns what it printed, with the exit status in `status`.
inline std::string Shell(const std::string& command, int* status = nullptr) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char block[4096];
    for (size_t got; (got = fread(block, 1, sizeof block, pipe)) > 0;)
        output.append(block, got);
    int code = pclose(pipe);
    if (status != nullptr) *status = WIFEXITED(code) ? WEXITSTATUS(code) : -1;
    return output;
}

// tgahost with `args` under util-linux's script, which gives it a terminal: what the terminal
// showed, and the exit status in `status`.
inline std::string OnTerminal(const std::string& args, int* status) {
    return Shell("/usr/bin/script -qfec '" + std::string(TGAHOST_PATH) + " " + args + "' /dev/null",
                 status);
}

// A small 24-bit TGA file whose bytes climb by 5 from `first`, so that no two files of a test
// that differ in size or start are alike.
inline std::vector<uint8_t> Rgb(int16_t width, int16_t height, uint8_t first) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < width * height * 3; ++i)
        pixels.push_back(uint8_t(i * 5 + first));
    return TgaBuilder().Size(width, height).Pixels(pixels).Build();
}

// Bytes that no reader takes: as TGA, colour-map type 120, which the plug-in refuses.
inline const std::vector<uint8_t> kNotTga(40, 'x');

}  // namespace tgatest
