/*
 * Keeps one Python process running and talks to it over two pipes, one line for a request and one
 * for its answer. The constructor tries the interpreters in turn and keeps the first whose
 * greeting starts with OK; from then on Read and Write build a request and Ask sends it and waits
 * for the answer. Requests therefore go strictly one after another. An open `to_` is the sign that
 * a peer is running, and Stop clears it, so that Ask answers with the reason in about_ instead of
 * writing to a closed pipe.
 */
#include "bench/Pillow.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace tgabench {

namespace {

// One request a line, fields separated by tabs; one answer a line: "OK seconds" or "NO why".
constexpr char kScript[] = R"(
import sys, time
try:
    import PIL
    from PIL import Image
except Exception as e:
    print("NO", "no Pillow:", e, flush=True)
    sys.exit(0)
print("OK", "Pillow", PIL.__version__, flush=True)
held = {}
for line in sys.stdin:
    f = line.rstrip("\n").split("\t")
    try:
        if f[0] == "read":
            # Through a file object, so that Pillow decodes into its memory instead of mapping
            # an uncompressed file's pixels in place.
            start = time.perf_counter()
            with open(f[1], "rb") as fp, Image.open(fp) as im:
                im.load()
                seconds = time.perf_counter() - start
            print("OK", seconds, flush=True)
        elif f[0] == "write":
            source, width, height, mode, rle, out = f[1], int(f[2]), int(f[3]), f[4], f[5], f[6]
            if source not in held:
                held.clear()
                with open(source, "rb") as raw:
                    held[source] = Image.frombytes(mode, (width, height), raw.read())
            im = held[source]
            start = time.perf_counter()
            if rle == "1":
                im.save(out, format="TGA", compression="tga_rle")
            else:
                im.save(out, format="TGA")
            print("OK", time.perf_counter() - start, flush=True)
        else:
            print("NO", "unknown request", flush=True)
    except Exception as e:
        print("NO", str(e).replace("\n", " "), flush=True)
)";

// Drops the newline. The end of the stream gives what came before it, so an empty string means
// that the process ended without an answer.
std::string ReadLine(FILE* from) {
    std::string line;
    for (int c; (c = std::fgetc(from)) != EOF && c != '\n';)
        line += char(c);
    return line;
}

}  // namespace

// Each try makes its pipes, starts the interpreter and waits for its greeting. A failure to make
// pipes or to fork ends the search and leaves the object without a peer, not an exception.
PillowPeer::PillowPeer() {
    about_ = "no Python 3 with Pillow found";
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        int requests[2], answers[2];
        if (pipe(requests) != 0) return;
        if (pipe(answers) != 0) {
            close(requests[0]);
            close(requests[1]);
            return;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            // The pipe ends become standard input and output, which is where the script reads and
            // prints; the four originals are then surplus and are closed.
            dup2(requests[0], 0);
            dup2(answers[1], 1);
            close(requests[0]);
            close(requests[1]);
            close(answers[0]);
            close(answers[1]);
            // A name with a slash is run as it stands, a bare one is looked up on PATH, which is
            // what tells the two candidates apart.
            execlp(python, python, "-c", kScript, static_cast<char*>(nullptr));
            // Reached only when the exec failed. _exit skips the flushing of stdio buffers copied
            // from the parent, which would print their text twice.
            _exit(127);
        }
        // With the child's ends closed here, the child's exit is seen as the end of the answers,
        // so ReadLine below returns instead of waiting forever.
        close(requests[0]);
        close(answers[1]);
        if (pid < 0) {
            close(requests[1]);
            close(answers[0]);
            return;
        }
        pid_ = pid;
        // The streams take over the descriptors; from here on Stop's fclose is what closes them.
        to_ = fdopen(requests[1], "w");
        from_ = fdopen(answers[0], "r");
        const std::string greeting = ReadLine(from_);
        if (greeting.rfind("OK ", 0) == 0) {
            about_ = greeting.substr(3) + " (" + python + ")";
            return;
        }
        // "NO no Pillow: ..." loses its first three characters and becomes the reason. An empty
        // greeting, as after a failed exec, keeps the reason found before.
        if (!greeting.empty()) about_ = greeting.substr(3) + " (" + python + ")";
        Stop();
    }
}

PillowPeer::~PillowPeer() {
    Stop();
}

void PillowPeer::Stop() {
    // Closing the request pipe ends the script's loop over its input. It has to come before
    // waitpid, which would otherwise wait for a process that is itself waiting for requests.
    if (to_ != nullptr) std::fclose(to_);
    if (from_ != nullptr) std::fclose(from_);
    to_ = from_ = nullptr;
    if (pid_ > 0) {
        int status = 0;
        // Collects the ended child so that it does not stay behind as a zombie.
        waitpid(pid_, &status, 0);
    }
    pid_ = -1;
}

PeerTiming PillowPeer::Ask(const std::string& request) {
    PeerTiming timing;
    if (!available()) {
        timing.problem = about_;
        return timing;
    }
    std::fputs(request.c_str(), to_);
    std::fputc('\n', to_);
    // Without the flush the request would stay in the buffer and both sides would wait for each
    // other.
    std::fflush(to_);
    const std::string answer = ReadLine(from_);
    if (answer.rfind("OK ", 0) == 0) {
        timing.seconds = std::strtod(answer.c_str() + 3, nullptr);
    } else {
        timing.problem = answer.empty() ? "Pillow stopped" : "Pillow: " + answer.substr(3);
    }
    return timing;
}

// Tabs separate the fields and a newline ends the request, so a path must contain neither.
PeerTiming PillowPeer::Read(const std::string& path) {
    return Ask("read\t" + path);
}

PeerTiming PillowPeer::Write(const std::string& pixelsPath, int width, int height, int channels,
                             bool rle, const std::string& out) {
    // The script takes these fields by position, f[0] to f[6]; their order here and there must
    // match.
    return Ask("write\t" + pixelsPath + "\t" + std::to_string(width) + "\t" +
               std::to_string(height) + "\t" + (channels == 4 ? "RGBA" : "RGB") + "\t" +
               (rle ? "1" : "0") + "\t" + out);
}

}  // namespace tgabench
