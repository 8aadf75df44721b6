// Fuzz target: any sequence of selectors over two instances of the plug-in (two data slots, two
// parameter blocks) in one process, on the same file or on two files, each a sample of our own
// or the fuzzer's bytes. Stray and repeated calls are the point: continue without start, finish
// twice, write selectors out of order, an estimate or a query in the middle of a read, unknown
// selectors, one instance's save truncating the file the other reads. Each instance is a host of
// its own (fuzz/roundtrip/InstanceHost.h), which checks every chunk and row it is handed and that
// a read or write leaves nothing of its own alive after its finish; at the end both are finished
// and must hold nothing but their blocks and the host's records.
//
// The host stays honest where the plug-in's contract binds it: while an instance has a read open
// (from read start to read finish) it sends that instance no options or write selectors; while
// it has a write open (from write start to write finish) no read or options selectors and no
// write continue once one has failed (which leaves pixels null: a further continue would ask for
// rows there). Read continue may come at any time: before a start, after a failed start or
// continue, after the last rows, after the finish. A second read or write start may come before
// the finish of the first, which the plug-in ends as its finish would; with one file for both
// instances, the other's save may have given that file a new size and kind in between. A host
// opens the file afresh for each read (at its start) and each save (emptied).
//
// Input: the files (1 byte), the picture that saves take (2), the options handles (1), the
// failure the host injects and its instance (1) and ordinal (1), the length of the fuzzer's own
// file (1) and its bytes, then the program: one byte a call, its top bit the instance, the rest
// the selector.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/roundtrip/InstanceHost.h"
#include "tgahost/kit/Selectors.h"
#include "tgahost/kit/TgaFile.h"

namespace {

using namespace fuzzhost;

constexpr size_t kSetupBytes = 7;
constexpr size_t kLongestProgram = 512;

// The selectors a program picks from: every one the plug-in knows, and a few it does not.
constexpr int16_t kSelectors[] = {0,  1,  2,  3,  4,  5, 6, 7,  8,  9,  10, 11, 12,
                                  13, 14, 15, 16, 25, 3, 3, 15, 17, 24, -1, 26};
constexpr size_t kSelectorCount = sizeof kSelectors / sizeof kSelectors[0];

// Small files of every row path, each a few bytes built here.
void Put16(std::vector<uint8_t>* out, uint32_t value) {
    out->push_back(uint8_t(value));
    out->push_back(uint8_t(value >> 8));
}
void Put32(std::vector<uint8_t>* out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

std::vector<uint8_t> Header(uint8_t type, uint16_t width, uint16_t height, uint8_t depth,
                            uint8_t descriptor, uint16_t mapLength = 0, uint8_t mapBits = 0) {
    std::vector<uint8_t> out = {0, uint8_t(mapLength != 0 ? 1 : 0), type};
    Put16(&out, 0);
    Put16(&out, mapLength);
    out.push_back(mapBits);
    Put32(&out, 0);  // the origins
    Put16(&out, width);
    Put16(&out, height);
    out.push_back(depth);
    out.push_back(descriptor);
    return out;
}

void Append(std::vector<uint8_t>* out, std::initializer_list<uint8_t> bytes) {
    out->insert(out->end(), bytes);
}

// The footer, naming a developer directory at `directory` (0: none).
void Footer(std::vector<uint8_t>* out, uint32_t directory) {
    Put32(out, 0);
    Put32(out, directory);
    const char signature[] = "TRUEVISION-XFILE.";
    out->insert(out->end(), signature, signature + sizeof signature);
}

std::vector<uint8_t> Sample(int which) {
    std::vector<uint8_t> out;
    switch (which) {
        case 0:  // 24-bit 3 x 2, bottom up
            out = Header(2, 3, 2, 24, 0x00);
            for (uint8_t i = 0; i < 18; ++i)
                out.push_back(uint8_t(i * 13));
            break;
        case 1:  // RLE 32-bit 4 x 3, top down: a run across rows, raw packets, a footer
            out = Header(10, 4, 3, 32, 0x28);
            Append(&out, {0x85, 1, 2, 3, 4, 0x01, 9, 9, 9, 9, 8, 8, 8, 8, 0x83, 5, 6, 7, 8});
            Append(&out, {0x00, 10, 11, 12, 13});
            Footer(&out, 0);
            break;
        case 2:  // RLE grey 5 x 2
            out = Header(11, 5, 2, 8, 0x20);
            Append(&out, {0x84, 7, 0x02, 1, 2, 3, 0x81, 9});
            break;
        case 3:  // colour-mapped 2 x 2, a map of three 24-bit entries
            out = Header(1, 2, 2, 8, 0x00, 3, 24);
            Append(&out, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 0});
            break;
        case 4:  // RLE 16-bit 5 x 1, right to left
            out = Header(10, 5, 1, 16, 0x10);
            Append(&out, {0x82, 0x1F, 0x7C, 0x01, 0xE0, 0x03, 0x00, 0x80});
            break;
        default: {  // 24-bit 2 x 1 with a 4-byte profile in developer tag 20
            out = Header(2, 2, 1, 24, 0x20);
            Append(&out, {1, 2, 3, 4, 5, 6});
            const uint32_t profile = uint32_t(out.size());
            Append(&out, {'p', 'r', 'o', 'f'});
            const uint32_t directory = uint32_t(out.size());
            Put16(&out, 1);
            Put16(&out, 20);
            Put32(&out, profile);
            Put32(&out, 4);
            Footer(&out, directory);
            break;
        }
    }
    return out;
}

int MemoryFile(const std::vector<uint8_t>& bytes) {
    int made = memfd_create("tga-sequence", MFD_CLOEXEC);
    if (made < 0) Fault("no file to serve");
    if (!bytes.empty() && pwrite(made, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size())) {
        Fault("cannot fill a file of %zu bytes", bytes.size());
    }
    return made;
}

// The same file opened a second time: its own position, as a second document has.
int OpenAgain(int file) {
    const std::string path = "/proc/self/fd/" + std::to_string(file);
    int made = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (made < 0) made = dup(file);
    if (made < 0) Fault("cannot open the file a second time");
    return made;
}

std::vector<uint8_t> OptionsRecord(int kind) {
    std::vector<uint8_t> record;
    switch (kind) {
        case 1:  // current, 24 bits, RLE
            record.assign(tgahost::info_record::kSize, 0);
            record[tgahost::info_record::kBitsPerPixel] = 24;
            std::memcpy(&record[tgahost::info_record::kSignature],
                        tgahost::info_record::kSignatureText, 4);
            record[tgahost::info_record::kRleCompression] = 1;
            break;
        case 2:  // the old layout, 32 bits
            record.assign(tgahost::old_info_record::kSize, 0);
            record[tgahost::old_info_record::kBitsPerPixel] = 32;
            std::memcpy(&record[tgahost::old_info_record::kSignature],
                        tgahost::info_record::kSignatureText, 4);
            break;
        case 3:  // a size of no layout
            record.assign(7, 0x5A);
            break;
        default:
            break;
    }
    return record;
}

// One instance and what its host knows of the operations under way on it.
struct Lane {
    std::unique_ptr<InstanceHost> host;
    int file = -1;
    bool readOpen = false;
    bool writeOpen = false;
    bool writeStopped = false;  // a write continue failed: the save is over but for its finish

    ~Lane() {
        host.reset();
        if (file >= 0) close(file);
    }

    // For looking into one input: TGA_FUZZ_TRACE=1 prints every call and its result.
    int16_t Call(int16_t selector) {
        static const bool trace = std::getenv("TGA_FUZZ_TRACE") != nullptr;
        if (trace) std::fprintf(stderr, "%c %d", name, selector);
        const int16_t code = host->Call(selector);
        if (trace) std::fprintf(stderr, " -> %d\n", code);
        return code;
    }

    void Send(int16_t selector) {
        const bool readSelector =
            selector >= tgahost::kReadPrepare && selector <= tgahost::kReadFinish;
        const bool optionsSelector = selector >= tgahost::kOptionsPrepare && selector <= 8;
        const bool writeSelector =
            selector >= tgahost::kWritePrepare && selector <= tgahost::kWriteFinish;
        if ((readSelector && writeOpen) || (optionsSelector && (readOpen || writeOpen)) ||
            (writeSelector && readOpen)) {
            return;
        }
        switch (selector) {
            case tgahost::kReadStart: {
                if (lseek(file, 0, SEEK_SET) != 0) Fault("cannot rewind a file");
                readOpen = true;
                Call(selector);
                return;
            }
            case tgahost::kReadFinish:
                Call(selector);
                readOpen = false;
                return;
            case tgahost::kWriteStart:
                if (ftruncate(file, 0) != 0 || lseek(file, 0, SEEK_SET) != 0) {
                    Fault("cannot empty a file for a save");
                }
                host->SetPicture(picture);
                writeOpen = true;
                writeStopped = false;
                Call(selector);
                return;
            case tgahost::kWriteContinue:
                if (writeStopped) return;
                if (Call(selector) != 0 && writeOpen) writeStopped = true;
                return;
            case tgahost::kWriteFinish:
                Call(selector);
                writeOpen = writeStopped = false;
                return;
            default:
                Call(selector);
                return;
        }
    }

    // The host closes the document: an open read or write is finished, and then the instance
    // holds nothing but its block and the host's record.
    void Close() {
        if (readOpen) Send(tgahost::kReadFinish);
        if (writeOpen) Send(tgahost::kWriteFinish);
        if (host->liveBuffers() != 0) {
            Fault("instance %c holds %zu buffers at the end", name, host->liveBuffers());
        }
        if (host->strayHandles() != 0) {
            Fault("instance %c holds %zu handles at the end", name, host->strayHandles());
        }
    }

    const Picture* picture = nullptr;
    char name = 'A';
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kSetupBytes) return 0;
    const uint8_t files = data[0];
    Picture picture;
    picture.columns = 1 + data[1] % 64;
    picture.rows = 1 + (data[2] & 0x3F);
    picture.channels = data[2] & 0x80 ? 4 : 3;
    picture.missing = data[1];
    picture.pixels.resize(size_t(picture.columns * picture.rows * picture.channels));
    for (size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = uint8_t(i * 7 / 5 + data[2]);
    const uint8_t options = data[3];
    const uint8_t failing = data[4];
    const uint32_t failAt = 1 + data[5] % 32;
    const size_t ownLength = std::min<size_t>(data[6], size - kSetupBytes);
    const std::vector<uint8_t> own(data + kSetupBytes, data + kSetupBytes + ownLength);
    const uint8_t* program = data + kSetupBytes + ownLength;
    const size_t programLength = std::min(kLongestProgram, size - kSetupBytes - ownLength);

    auto source = [&own](int which) { return which >= 6 ? own : Sample(which); };
    Lane lanes[2];
    lanes[0].file = MemoryFile(source(files >> 1 & 7));
    lanes[1].file = files & 1 ? OpenAgain(lanes[0].file) : MemoryFile(source(files >> 4 & 7));
    for (int i = 0; i < 2; ++i) {
        Lane& lane = lanes[i];
        lane.host = std::make_unique<InstanceHost>(lane.file);
        lane.picture = &picture;
        lane.name = char('A' + i);
        const std::vector<uint8_t> record = OptionsRecord(options >> (2 * i) & 3);
        if (!record.empty()) lane.host->GiveOptionsHandle(record);
        // One failure, on one instance.
        if ((failing >> 3 & 1) == i) lane.host->Inject(Failing((failing & 7) % 6), failAt);
    }

    for (size_t i = 0; i < programLength; ++i) {
        const uint8_t step = program[i];
        lanes[step >> 7].Send(kSelectors[(step & 0x7F) % kSelectorCount]);
    }
    lanes[0].Close();
    lanes[1].Close();
    return 0;
}
