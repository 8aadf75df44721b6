// Fuzz target: a save through FilterMain and the plug-in's own read of what it saved. The input
// is a picture (any size up to a bound, 3 or 4 host channels), the options handle the host
// passes (none, a current or old record with any depth and RLE byte, a record signed by someone
// else, a handle of another size) and one failure the host injects: a handle, a buffer, a lock,
// the file filling up, the abort test, requestArea. The save is held against the encoder's model
// stated here: the 18-byte header with the writer's values (the kit's WrittenTgaHeader), then the
// rows top to bottom, raw or in the packets of the plain two-pass rule. The read of those bytes
// must give the picture back exactly (alpha 255 where 3 channels were saved as 32 bits). A failure
// must be the result of the call it happened in, the file a true prefix of the model, and nothing
// may be left alive.
//
// Input: width (2 bytes), height (2), flags (1: 4 host channels, the options handle's kind (3
// bits), the read by a new instance, no abort test, no progress, a large picture), the record's
// depth byte (1), its RLE byte (1), the failure (1), its ordinal or the file's room (3), the byte
// the host leaves in a channel it does not have (1), then the picture's program (below).
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/rle/RleRule.h"
#include "fuzz/roundtrip/InstanceHost.h"
#include "tgahost/kit/ParamBlock.h"
#include "tgahost/kit/ResultCodes.h"
#include "tgahost/kit/Selectors.h"
#include "tgahost/kit/TgaFile.h"

namespace {

using namespace fuzzhost;
namespace field = tgahost::field;
namespace info = tgahost::info_record;

constexpr size_t kSetupBytes = 12;
constexpr int32_t kLargestSide = tgahost::kTgaLargestDimension;
// A large picture is quick enough yet fills more than a write block; most are small.
constexpr int64_t kLargestPixels = 1 << 16;
constexpr int32_t kSmallSide = 256;
constexpr int64_t kSmallPixels = 1 << 12;
constexpr int16_t kSelectorEstimateFinish = 12;

enum class Options : uint8_t { kNone, kCurrent, kOld, kForeign, kOtherSize };

// The failure the input picks, and in which half.
enum class Injected : uint8_t {
    kNothing,
    kSaveHandle,
    kFileFull,
    kSaveAbort,
    kRequestArea,
    kReadAllocate,
    kReadLock,
    kReadHandle,
    kReadAbort,
    kCount
};

struct Setup {
    Picture picture;
    Options options = Options::kNone;
    uint8_t depthByte = 0;
    uint8_t rleByte = 0;
    bool newInstanceForRead = false;
    bool withAbortTest = true;
    bool withProgress = true;
    Injected injected = Injected::kNothing;
    uint32_t ordinal = 0;
};

uint16_t U16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

// The picture's program: a first byte with its top bit set takes the rest as pixels, repeated;
// otherwise its low 4 bits give 1 to 16 colours, which follow (4 bytes each), and then pairs of
// a run length (1 to 256) and a colour, repeated until the picture is full.
void Paint(Picture* picture, const uint8_t* program, size_t size) {
    const size_t channels = size_t(picture->channels);
    const size_t count = size_t(picture->columns) * size_t(picture->rows);
    picture->pixels.assign(count * channels, 0);
    if (size == 0) return;
    uint8_t* out = picture->pixels.data();
    if (program[0] & 0x80) {
        const uint8_t* bytes = program + 1;
        const size_t length = size - 1;
        for (size_t i = 0; length != 0 && i < count * channels; ++i)
            out[i] = bytes[i % length];
        return;
    }
    const size_t colours = 1 + (program[0] & 15);
    uint8_t palette[16][4] = {};
    size_t at = 1;
    for (size_t c = 0; c < colours; ++c) {
        for (size_t k = 0; k < 4; ++k)
            palette[c][k] = at < size ? program[at++] : uint8_t(c * 61 + k * 17);
    }
    const uint8_t* runs = program + at;
    const size_t runBytes = (size - at) / 2 * 2;
    size_t next = 0;
    for (size_t i = 0; i < count;) {
        size_t length = count;
        size_t colour = 0;
        if (runBytes != 0) {
            length = size_t(1) + runs[next];
            colour = runs[next + 1] % colours;
            next = (next + 2) % runBytes;
        }
        for (size_t end = std::min(count, i + length); i < end; ++i)
            std::memcpy(out + i * channels, palette[colour], channels);
    }
}

Setup SetupOf(const uint8_t* data, size_t size) {
    Setup setup;
    Picture& picture = setup.picture;
    const uint8_t flags = data[4];
    const bool large = (flags & 0x80) != 0;
    picture.columns = 1 + U16(data) % (large ? kLargestSide : kSmallSide);
    const int64_t tallest =
        std::min<int64_t>(kLargestSide, (large ? kLargestPixels : kSmallPixels) / picture.columns);
    picture.rows = int32_t(1 + U16(data + 2) % std::max<int64_t>(1, tallest));
    picture.channels = flags & 1 ? 4 : 3;
    const uint8_t options = flags >> 1 & 7;
    setup.options = options <= uint8_t(Options::kOtherSize) ? Options(options) : Options::kNone;
    setup.newInstanceForRead = (flags & 0x10) != 0;
    setup.withAbortTest = (flags & 0x20) == 0;
    setup.withProgress = (flags & 0x40) == 0;
    setup.depthByte = data[5];
    setup.rleByte = data[6];
    setup.injected = Injected(data[7] % uint8_t(Injected::kCount));
    setup.ordinal = uint32_t(data[8] | data[9] << 8 | data[10] << 16);
    picture.missing = data[11];
    Paint(&picture, data + kSetupBytes, size - kSetupBytes);
    return setup;
}

std::vector<uint8_t> OptionsRecord(const Setup& setup) {
    std::vector<uint8_t> record;
    switch (setup.options) {
        case Options::kNone:
            break;
        case Options::kCurrent:
        case Options::kForeign:
            record.assign(info::kSize, 0);
            record[info::kBitsPerPixel] = setup.depthByte;
            std::memcpy(&record[info::kSignature],
                        setup.options == Options::kCurrent ? info::kSignatureText : "VOPT", 4);
            record[info::kRleCompression] = setup.rleByte;
            break;
        case Options::kOld:
            record.assign(tgahost::old_info_record::kSize, 0);
            record[tgahost::old_info_record::kBitsPerPixel] = setup.depthByte;
            std::memcpy(&record[tgahost::old_info_record::kSignature], info::kSignatureText, 4);
            record[tgahost::old_info_record::kRleCompression] = setup.rleByte;
            break;
        case Options::kOtherSize: {
            size_t size = setup.depthByte % 64;
            if (size == info::kSize || size == tgahost::old_info_record::kSize) ++size;
            record.assign(size, setup.rleByte);
            break;
        }
    }
    return record;
}

// What the file is to hold: the channels and the compression that the host's record asks for.
// A record of ours (as it stands, or moved from the old layout) gives 3 channels for a depth of
// 16 or 24 and 4 for any other, RLE for any RLE byte but 0; without a record, or with one signed
// by someone else, 4 channels uncompressed; a handle of any other size is replaced by a fresh
// record of 24 bits, uncompressed.
struct Format {
    int32_t channels;
    bool rle;
};

Format FormatOf(const Setup& setup) {
    switch (setup.options) {
        case Options::kCurrent:
        case Options::kOld:
            return {setup.depthByte == 16 || setup.depthByte == 24 ? 3 : 4, setup.rleByte != 0};
        case Options::kOtherSize:
            return {3, false};
        default:
            return {4, false};
    }
}

// The file the writer must emit, and where each row ends in it.
struct Model {
    std::vector<uint8_t> bytes;
    std::vector<size_t> rowEnds;
};

Model ModelOf(const Picture& picture, Format format) {
    Model model;
    std::vector<uint8_t>& out = model.bytes;
    const auto header =
        tgahost::WrittenTgaHeader(picture.columns, picture.rows, format.channels * 8, format.rle);
    out.assign(header.begin(), header.end());
    const size_t channels = size_t(picture.channels);
    std::vector<uint8_t> row(size_t(picture.columns) * size_t(format.channels));
    for (int32_t y = 0; y < picture.rows; ++y) {
        const uint8_t* in = picture.pixels.data() + size_t(y) * size_t(picture.columns) * channels;
        for (int32_t x = 0; x < picture.columns; ++x) {
            const uint8_t* pixel = in + size_t(x) * channels;
            uint8_t* to = row.data() + size_t(x) * size_t(format.channels);
            to[0] = pixel[2];
            to[1] = pixel[1];
            to[2] = pixel[0];
            if (format.channels == 4) to[3] = channels == 4 ? pixel[3] : 0xFF;
        }
        if (format.rle) {
            const std::vector<uint8_t> packets =
                tgafuzz::RlePacketsByRule(row.data(), picture.columns, format.channels);
            out.insert(out.end(), packets.begin(), packets.end());
        } else {
            out.insert(out.end(), row.begin(), row.end());
        }
        model.rowEnds.push_back(out.size());
    }
    return model;
}

struct File {
    int descriptor = -1;
    ~File() {
        if (descriptor >= 0) close(descriptor);
    }
};

// A file in memory; one with room for `room` bytes only, as a full disk, when room is given.
int MakeFile(bool limited, size_t room) {
    int made = memfd_create("tga-roundtrip", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (made < 0) Fault("no file to save into");
    if (limited && (ftruncate(made, off_t(room)) != 0 ||
                    fcntl(made, F_ADD_SEALS, F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0)) {
        Fault("cannot make a file of %zu bytes", room);
    }
    return made;
}

std::vector<uint8_t> BytesOf(int file, size_t count) {
    std::vector<uint8_t> bytes(count);
    if (count != 0 && pread(file, bytes.data(), count, 0) != ssize_t(count)) {
        Fault("cannot read back %zu bytes of the saved file", count);
    }
    return bytes;
}

bool IsPrefix(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& of) {
    return bytes.size() <= of.size() && std::equal(bytes.begin(), bytes.end(), of.begin());
}

void CheckNothingLeft(const InstanceHost& host, const char* when) {
    if (host.liveBuffers() != 0) Fault("%zu buffers alive %s", host.liveBuffers(), when);
    if (host.strayHandles() != 0) Fault("%zu handles alive %s", host.strayHandles(), when);
}

Failing FailingOf(Injected injected) {
    switch (injected) {
        case Injected::kSaveHandle:
        case Injected::kReadHandle:
            return Failing::kNewHandle;
        case Injected::kSaveAbort:
        case Injected::kReadAbort:
            return Failing::kAbort;
        case Injected::kRequestArea:
            return Failing::kRequestArea;
        case Injected::kReadAllocate:
            return Failing::kAllocate;
        case Injected::kReadLock:
            return Failing::kLock;
        default:
            return Failing::kNothing;
    }
}

// What the plug-in must answer for the failure injected.
int16_t CodeOf(Injected injected) {
    switch (injected) {
        case Injected::kSaveHandle:
        case Injected::kReadHandle:
        case Injected::kReadLock:
            return tgahost::kErrMemFull;
        case Injected::kFileFull:
            return tgahost::kErrIo;
        case Injected::kSaveAbort:
        case Injected::kReadAbort:
            return tgahost::kErrUserCanceled;
        case Injected::kRequestArea:
            return kHostRequestFailure;
        case Injected::kReadAllocate:
            return kHostAllocateFailure;
        default:
            return 0;
    }
}

struct Outcome {
    int16_t code = 0;  // of the first call that failed
    int16_t selector = 0;
};

// A save as a host drives it: the size estimate, then write prepare, start and continue, stopping
// at the first failure; write finish in any case.
Outcome Save(InstanceHost& host, const Picture& picture) {
    tgahost::ParamBlock& block = host.block();
    Outcome outcome;
    block.Set(field::bufferSpace, uint32_t(tgahost::kOfferedBufferSpace));
    for (int16_t selector :
         {tgahost::kEstimatePrepare, tgahost::kEstimateStart, kSelectorEstimateFinish,
          tgahost::kWritePrepare, tgahost::kWriteStart, tgahost::kWriteContinue}) {
        const int16_t code = host.Call(selector);
        if (code != 0) {
            outcome = {code, selector};
            break;
        }
        if (selector == tgahost::kEstimatePrepare &&
            block.GetSigned(field::bufferSpace) != tgahost::kOfferedBufferSpace / 4) {
            Fault("estimate prepare left %lld of %d bytes of buffer space",
                  static_cast<long long>(block.GetSigned(field::bufferSpace)),
                  tgahost::kOfferedBufferSpace);
        }
        if (selector == tgahost::kEstimateStart) {
            const uint32_t bytes = uint32_t(picture.rows) * uint32_t(picture.columns) * 4;
            if (block.Get(field::minBytesNeeded) != bytes ||
                block.Get(field::maxBytesNeeded) != bytes) {
                Fault("an estimate of %llu to %llu bytes for %d x %d pixels",
                      static_cast<unsigned long long>(block.Get(field::minBytesNeeded)),
                      static_cast<unsigned long long>(block.Get(field::maxBytesNeeded)),
                      picture.columns, picture.rows);
            }
        }
    }
    if (const int16_t code = host.Call(tgahost::kWriteFinish); code != 0) {
        Fault("write finish answered %d", code);
    }
    CheckNothingLeft(host, "after write finish");
    return outcome;
}

// A read as a host drives it: prepare, start, continue until no rows are left, stopping at the
// first failure; read finish in any case.
Outcome Read(InstanceHost& host) {
    Outcome outcome;
    for (int16_t selector : {tgahost::kReadPrepare, tgahost::kReadStart}) {
        if (const int16_t code = host.Call(selector); code != 0) {
            outcome = {code, selector};
            break;
        }
    }
    const int64_t rows = host.block().GetSigned(field::rows);
    for (int64_t call = 0; outcome.code == 0; ++call) {
        if (call > rows) Fault("still reading after %lld calls", static_cast<long long>(call));
        if (const int16_t code = host.Call(tgahost::kReadContinue); code != 0) {
            outcome = {code, tgahost::kReadContinue};
        } else if (host.block().GetPointer<void>(field::pixels) == nullptr) {
            break;
        }
    }
    host.Call(tgahost::kReadFinish);
    CheckNothingLeft(host, "after read finish");
    return outcome;
}

void CheckFailure(const char* what, Injected injected, bool happened, Outcome outcome) {
    if (!happened) {
        if (outcome.code != 0) {
            Fault("the %s failed with %d at selector %d, though the host failed nothing", what,
                  outcome.code, outcome.selector);
        }
        return;
    }
    if (outcome.code != CodeOf(injected)) {
        Fault("the %s answered %d at selector %d after the host's failure %d; it must be %d", what,
              outcome.code, outcome.selector, int(injected), CodeOf(injected));
    }
}

// The saved file against the model: all of it after a save that succeeded, the header and the
// rows written before an abort or a refused row, a true prefix after any other failure.
void CheckFile(int file, const Model& model, const Setup& setup, bool failed,
               const InstanceHost& host) {
    const off_t written = lseek(file, 0, SEEK_CUR);
    if (written < 0) Fault("no position in the saved file");
    const std::vector<uint8_t> bytes = BytesOf(file, size_t(written));
    if (!IsPrefix(bytes, model.bytes)) {
        size_t at = 0;
        while (at < bytes.size() && at < model.bytes.size() && bytes[at] == model.bytes[at])
            ++at;
        Fault("the file's %zu bytes part from the model's %zu at byte %zu", bytes.size(),
              model.bytes.size(), at);
    }
    if (!failed) {
        if (bytes.size() != model.bytes.size()) {
            Fault("a save of %zu bytes, the model has %zu", bytes.size(), model.bytes.size());
        }
        return;
    }
    if (setup.injected == Injected::kSaveAbort || setup.injected == Injected::kRequestArea) {
        // The n-th abort test and the n-th request come after the n-th row.
        const size_t expected = model.rowEnds[setup.injected == Injected::kSaveAbort
                                                  ? size_t(host.callsOf(Failing::kAbort)) - 1
                                                  : size_t(host.rowsRequested())];
        if (bytes.size() != expected) {
            Fault("%zu bytes in the file after the save stopped, where its rows end at %zu",
                  bytes.size(), expected);
        }
    }
    if (bytes.size() == model.bytes.size()) Fault("the whole file written by a failed save");
}

// The read of the saved file gives the picture back: its size, the channels saved, the host's
// red, green and blue, and alpha as saved (255 where 3 channels were saved as 4).
void CheckReadBack(const InstanceHost& host, const Picture& picture, Format format) {
    const Delivered& read = host.delivered();
    if (!read.described || read.colorMode != tgahost::kColorModeRgb ||
        read.columns != picture.columns || read.rows != picture.rows ||
        read.channels != format.channels || read.rowsDelivered != picture.rows) {
        Fault("read back as mode %d, %d x %d, %d channels, %d rows; saved %d x %d, %d channels",
              read.colorMode, read.columns, read.rows, read.channels, read.rowsDelivered,
              picture.columns, picture.rows, format.channels);
    }
    const size_t channels = size_t(picture.channels);
    const size_t count = size_t(picture.columns) * size_t(picture.rows);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* saved = picture.pixels.data() + i * channels;
        const uint8_t* back = read.pixels.data() + i * 4;
        const bool same = back[0] == saved[0] && back[1] == saved[1] && back[2] == saved[2] &&
                          (format.channels == 3 || back[3] == (channels == 4 ? saved[3] : 0xFF));
        if (!same) {
            Fault("pixel %zu, %zu of %d x %d read back other than saved", i % picture.columns,
                  i / picture.columns, picture.columns, picture.rows);
        }
    }
}

// A read keeps the depth it read as the record's save depth, so the next save keeps it too.
void CheckRecordAfterRead(InstanceHost& host, Format format) {
    void** options = host.block().GetPointer<void*>(field::optionsHandle);
    if (options == nullptr || host.HandleSize(options) != info::kSize) return;
    const auto* record = static_cast<const uint8_t*>(*options);
    if (std::memcmp(record + info::kSignature, info::kSignatureText, 4) != 0) return;
    if (record[info::kBitsPerPixel] != format.channels * 8) {
        Fault("a record of depth %u after reading a %d-bit file", record[info::kBitsPerPixel],
              format.channels * 8);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kSetupBytes) return 0;
    const Setup setup = SetupOf(data, size);
    const Picture& picture = setup.picture;
    const Format format = FormatOf(setup);
    const Model model = ModelOf(picture, format);
    const bool fileFull = setup.injected == Injected::kFileFull;
    File file;
    file.descriptor = MakeFile(fileFull, setup.ordinal % model.bytes.size());

    InstanceHost host(file.descriptor);
    host.SetPicture(&picture);
    if (setup.options != Options::kNone) host.GiveOptionsHandle(OptionsRecord(setup));
    if (!setup.withAbortTest) host.block().SetPointer(field::testAbort, nullptr);
    if (!setup.withProgress) host.block().SetPointer(field::showProgress, nullptr);

    // The n-th of a few handles, buffers or locks; the n-th of the rows.
    const bool fewCalls =
        setup.injected == Injected::kSaveHandle || setup.injected == Injected::kReadAllocate ||
        setup.injected == Injected::kReadLock || setup.injected == Injected::kReadHandle;
    const uint32_t at = 1 + setup.ordinal % (fewCalls ? 8 : uint32_t(picture.rows));
    const bool failInSave =
        setup.injected >= Injected::kSaveHandle && setup.injected <= Injected::kRequestArea;
    host.Inject(failInSave ? FailingOf(setup.injected) : Failing::kNothing, at);
    const Outcome saved = Save(host, picture);
    const bool saveFailed = fileFull || host.injectedFailureHappened();
    CheckFailure("save", setup.injected, saveFailed, saved);
    if (saved.code == 0 && host.rowChannels() != format.channels) {
        Fault("a save of %d channels, where the record asks for %d", host.rowChannels(),
              format.channels);
    }
    CheckFile(file.descriptor, model, setup, saveFailed, host);
    // For looking into one input: TGA_FUZZ_TRACE=1 prints what the save and the read answered.
    static const bool trace = std::getenv("TGA_FUZZ_TRACE") != nullptr;
    if (trace) {
        std::fprintf(stderr, "save: %d x %d, %d host channels as %d%s, %zu bytes: %d at %d%s\n",
                     picture.columns, picture.rows, picture.channels, format.channels,
                     format.rle ? " RLE" : "", model.bytes.size(), saved.code, saved.selector,
                     saveFailed ? ", a failure injected" : "");
    }
    if (saveFailed) return 0;

    if (setup.newInstanceForRead) host.DropInstance();
    if (lseek(file.descriptor, 0, SEEK_SET) != 0) Fault("cannot rewind the saved file");
    host.Inject(failInSave ? Failing::kNothing : FailingOf(setup.injected), at);
    const Outcome read = Read(host);
    CheckFailure("read", setup.injected, host.injectedFailureHappened(), read);
    if (trace) {
        std::fprintf(stderr, "read: %d at %d, %d rows%s\n", read.code, read.selector,
                     host.delivered().rowsDelivered,
                     host.injectedFailureHappened() ? ", a failure injected" : "");
    }
    if (host.injectedFailureHappened()) return 0;
    CheckReadBack(host, picture, format);
    CheckRecordAfterRead(host, format);
    return 0;
}
