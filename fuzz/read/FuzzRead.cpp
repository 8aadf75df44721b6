// Fuzz target: any bytes read as a TGA file through FilterMain, as a host drives a read: read
// prepare, read start, read continue until no rows are left, read finish; then the same file
// once more by the same instance, whose rows must come out the same. An input may end with the
// host's setup (ReadHost.h): the modes the host accepts, the options handle it passes, its
// handle suite, and which allocation, lock or abort test fails.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/read/ReadHost.h"
#include "tgahost/kit/ResultCodes.h"
#include "tgahost/kit/Selectors.h"
#include "tgahost/kit/TgaFile.h"

namespace {

using namespace tgafuzz;
namespace field = tgahost::field;

constexpr int kMaxChannels = 4;
constexpr uint64_t kHashStart = 0xcbf29ce484222325;  // FNV-1a's, taken a word at a time
constexpr uint64_t kHashStep = 0x100000001b3;

// The rows' hash is the target's bookkeeping, not the plug-in's code, and it runs over every byte
// delivered: a byte at a time and under the coverage instrumentation, whose callback on its loop
// test took half of an input's time. Kept out of line, since a copy inlined into its callers would
// be instrumented. Each step is one-to-one in the word taken, so one word changed changes it.
#if defined(__clang__)
__attribute__((noinline, no_sanitize("coverage")))
#endif
void Hash(uint64_t* hash, const uint8_t* bytes, size_t count) {
    size_t i = 0;
    for (; count - i >= sizeof(uint64_t); i += sizeof(uint64_t)) {
        uint64_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        *hash = (*hash ^ word) * kHashStep;
    }
    for (; i < count; ++i)
        *hash = (*hash ^ bytes[i]) * kHashStep;
}

struct ReadOutcome {
    int16_t prepare = 0;
    int16_t start = 0;
    int16_t last = 0;  // of the read-continue call that ended the loop
    int rowsDelivered = 0;
    uint64_t profileBytes = 0;    // offered after read start
    uint64_t image = kHashStart;  // the delivered rows, in arrival order
    bool injected = false;        // a failure was injected or the abort test fired
};

// What the plug-in must answer when the host failed it on purpose.
void CheckAnswer(const CallEvents& events, int16_t result, int16_t selector, ReadOutcome* outcome) {
    if (events.aborted || events.allocateFailed || events.newHandleFailed || events.lockFailed) {
        outcome->injected = true;
    }
    if (events.aborted && result != tgahost::kErrUserCanceled) {
        Fault("selector %d: the abort test said stop, yet the result is %d", selector, result);
    }
    if (events.allocateFailed && result != kHostAllocateFailure) {
        Fault("selector %d: a failed allocation became %d, not the host's %d", selector, result,
              kHostAllocateFailure);
    }
    if (events.newHandleFailed && result == 0) {
        Fault("selector %d: newHandle gave nothing, yet the result is 0", selector);
    }
    if (events.lockFailed && result != tgahost::kErrMemFull) {
        Fault("selector %d: a lock gave null, yet the result is %d", selector, result);
    }
}

// The image as read start described it: what a host needs to take the rows.
void CheckDescription(ReadHost& host) {
    const tgahost::ParamBlock& block = host.block();
    const int mode = int(block.Get(field::colorMode));
    if (mode < 1 || mode > 3) Fault("colour mode %d", mode);
    if ((host.setup().acceptedModes >> mode & 1) == 0) {
        Fault("colour mode %d, which the host does not accept (0x%04X)", mode,
              host.setup().acceptedModes);
    }
    const int64_t rows = block.GetSigned(field::rows);
    const int64_t columns = block.GetSigned(field::columns);
    if (rows < 1 || rows > tgahost::kTgaLargestDimension || columns < 1 ||
        columns > tgahost::kTgaLargestDimension) {
        Fault("an image of %lld x %lld", static_cast<long long>(columns),
              static_cast<long long>(rows));
    }
    const int64_t channels = int64_t(block.Get(field::imageChannels));
    const bool channelsFit = mode == 3 ? channels == 3 || channels == 4 : channels == 1;
    if (!channelsFit)
        Fault("%lld channels in colour mode %d", static_cast<long long>(channels), mode);
    if (block.GetSigned(field::firstChannel) != 0 ||
        block.GetSigned(field::lastChannel) != channels - 1 ||
        block.GetSigned(field::pixelStride) != channels) {
        Fault("channels %lld to %lld, %lld bytes a pixel, for %lld channels",
              static_cast<long long>(block.GetSigned(field::firstChannel)),
              static_cast<long long>(block.GetSigned(field::lastChannel)),
              static_cast<long long>(block.GetSigned(field::pixelStride)),
              static_cast<long long>(channels));
    }
    const int64_t stride = block.GetSigned(field::rowStride);
    if (stride < columns * channels || stride > columns * kMaxChannels) {
        Fault("rows of %lld bytes for %lld pixels of %lld bytes", static_cast<long long>(stride),
              static_cast<long long>(columns), static_cast<long long>(channels));
    }
    if (mode == 3) {
        if (block.GetSigned(field::channelStride) != 1) Fault("channels not adjacent");
        for (int j = 0; j < channels; ++j) {
            if (block.ChannelMapEntry(j) < 0 || block.ChannelMapEntry(j) >= channels) {
                Fault("channel map entry %d is %d", j, block.ChannelMapEntry(j));
            }
        }
    }
    const auto* pixels = block.GetPointer<const uint8_t>(field::pixels);
    if (pixels == nullptr || !host.InsideBuffer(pixels, size_t(stride))) {
        Fault("read start left pixels outside every buffer");
    }
    void** profile = block.GetPointer<void*>(field::profileHandle);
    const uint64_t profileSize = block.Get(field::profileSize);
    if (profile == nullptr) {
        if (profileSize != 0)
            Fault("a profile of %llu bytes without a handle",
                  static_cast<unsigned long long>(profileSize));
        return;
    }
    const size_t held = host.SizeOfHandle(profile, "the profile handle");
    if (profileSize == 0 || profileSize > held || profileSize > host.fileSize()) {
        Fault("a profile of %llu bytes in a handle of %zu, from a file of %u bytes",
              static_cast<unsigned long long>(profileSize), held, host.fileSize());
    }
    uint64_t ignored = kHashStart;
    Hash(&ignored, static_cast<const uint8_t*>(*profile), size_t(profileSize));
}

// One chunk: inside the image, inside a buffer, and rows not delivered before.
void TakeChunk(ReadHost& host, std::vector<bool>* delivered, ReadOutcome* outcome) {
    const tgahost::ParamBlock& block = host.block();
    const auto* pixels = block.GetPointer<const uint8_t>(field::pixels);
    const fuzzcheck::Chunk chunk = fuzzcheck::TakeChunkArea(block);
    const int64_t top = chunk.top, bottom = chunk.bottom, stride = chunk.stride;
    const int64_t rowBytes = chunk.rowBytes();
    if (!host.InsideBuffer(pixels, size_t(chunk.span()))) {
        Fault("a chunk of %lld rows of %lld bytes that no buffer holds",
              static_cast<long long>(bottom - top), static_cast<long long>(stride));
    }
    for (int64_t row = top; row < bottom; ++row) {
        if ((*delivered)[size_t(row)])
            Fault("row %lld delivered twice", static_cast<long long>(row));
        (*delivered)[size_t(row)] = true;
        Hash(&outcome->image, reinterpret_cast<const uint8_t*>(&row), sizeof row);
        Hash(&outcome->image, pixels + (row - top) * stride, size_t(rowBytes));
    }
    outcome->rowsDelivered += int(bottom - top);
}

void CheckNothingLeft(const ReadHost& host, const char* when) {
    if (host.liveBuffers() != 0) Fault("%zu buffers alive %s", host.liveBuffers(), when);
    if (host.strayHandles() != 0) Fault("%zu handles alive %s", host.strayHandles(), when);
}

// The user's choice of RLE lives in the info record the host keeps; a read never changes it. A
// record of the old layout carries it too, once the plug-in can learn the handle's size. Only a
// handle refused to the migration of an old record may cost the record.
void CheckChoiceKept(ReadHost& host, bool handleRefused) {
    const HostSetup& setup = host.setup();
    if (handleRefused) return;
    const bool sizeKnown = setup.sizeEntry || setup.movableHandles;
    if (setup.options != HostSetup::Options::kCurrent &&
        !(setup.options == HostSetup::Options::kOld && sizeKnown)) {
        return;
    }
    void** options = host.block().GetPointer<void*>(field::optionsHandle);
    if (options == nullptr) Fault("the info record the host gave is gone");
    if (host.SizeOfHandle(options, "the options handle") < tgahost::info_record::kSize) {
        Fault("an info record of %zu bytes", host.SizeOfHandle(options, "the options handle"));
    }
    const auto* record = static_cast<const uint8_t*>(*options);
    const uint8_t rle = record[tgahost::info_record::kRleCompression];
    if (rle != setup.recordBytes[2]) {
        Fault("the RLE choice %u became %u in a read", setup.recordBytes[2], rle);
    }
}

ReadOutcome ReadOnce(ReadHost& host) {
    tgahost::ParamBlock& block = host.block();
    // The host's own plane order stands where the plug-in names none.
    for (uint32_t j = 0; j < kMaxChannels; ++j)
        block.Set(tgahost::Field{"channelMap", field::channelMap.offset + 2 * j, 2}, j);
    block.Set(field::channelStride, 1);
    block.SetPointer(field::profileHandle, nullptr);
    block.Set(field::profileSize, 0);
    block.SetPointer(field::pixels, nullptr);
    host.StartRead();

    ReadOutcome outcome;
    CallEvents events;
    outcome.prepare = host.Call(tgahost::kReadPrepare, &events);
    CheckAnswer(events, outcome.prepare, tgahost::kReadPrepare, &outcome);
    if (outcome.prepare != 0) {
        CheckNothingLeft(host, "after a failed read prepare");
        return outcome;
    }

    outcome.start = host.Call(tgahost::kReadStart, &events);
    CheckAnswer(events, outcome.start, tgahost::kReadStart, &outcome);
    if (outcome.start == 0) {
        CheckDescription(host);
        outcome.profileBytes = block.Get(field::profileSize);
        const int64_t rows = block.GetSigned(field::rows);
        std::vector<bool> delivered(size_t(rows), false);
        // Every call delivers at least one row, and one more call says there are none left.
        for (int64_t call = 0;; ++call) {
            if (call > rows) Fault("still reading after %lld calls", static_cast<long long>(call));
            outcome.last = host.Call(tgahost::kReadContinue, &events);
            CheckAnswer(events, outcome.last, tgahost::kReadContinue, &outcome);
            if (call == 0 && (block.GetPointer<void*>(field::profileHandle) != nullptr ||
                              block.Get(field::profileSize) != 0)) {
                Fault("the profile still offered after the first read continue");
            }
            if (outcome.last != 0) break;
            if (block.GetPointer<void>(field::pixels) == nullptr) {
                if (outcome.rowsDelivered != rows) {
                    Fault("no rows left after %d of %lld", outcome.rowsDelivered,
                          static_cast<long long>(rows));
                }
                break;
            }
            TakeChunk(host, &delivered, &outcome);
        }
    }

    const int16_t finish = host.Call(tgahost::kReadFinish, &events);
    CheckAnswer(events, finish, tgahost::kReadFinish, &outcome);
    if (block.GetPointer<void>(field::pixels) != nullptr) Fault("pixels kept after read finish");
    CheckNothingLeft(host, "after read finish");
    CheckChoiceKept(host, host.newHandleRefused());
    // For looking into one input: TGA_FUZZ_TRACE=1 prints what each read answered.
    static const bool trace = std::getenv("TGA_FUZZ_TRACE") != nullptr;
    if (trace) {
        std::fprintf(stderr, "read: prepare %d, start %d, continue %d, finish %d; %d rows%s%s\n",
                     outcome.prepare, outcome.start, outcome.last, finish, outcome.rowsDelivered,
                     outcome.profileBytes != 0 ? ", a profile" : "",
                     outcome.injected ? ", a failure injected" : "");
    }
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t fileSize = size;
    const HostSetup setup = SetupOf(data, &fileSize);
    ReadHost host(setup, data, fileSize);
    const ReadOutcome first = ReadOnce(host);
    if (!setup.readTwice) return 0;

    host.injecting = false;
    host.freshFill = 0x5A;
    const ReadOutcome second = ReadOnce(host);
    if (first.injected) return 0;
    if (first.prepare != second.prepare || first.start != second.start ||
        first.last != second.last || first.rowsDelivered != second.rowsDelivered) {
        Fault("a second read answered %d, %d, %d after %d rows; the first %d, %d, %d after %d",
              second.prepare, second.start, second.last, second.rowsDelivered, first.prepare,
              first.start, first.last, first.rowsDelivered);
    }
    if (first.image != second.image) {
        Fault("a second read delivered other rows: bytes left unwritten, or state kept");
    }
    return 0;
}
