/*
 * Plays the host to a plug-in's FilterMain and faults when the plug-in breaks the host's rules.
 * Call notes the selector, points activeHost at its own instance, runs FilterMain and then
 * examines the parameter block left behind. While FilterMain runs, the plug-in comes back through
 * the static functions of Procedures, which receive no instance and find theirs through
 * activeHost. Blocks given out are kept in two maps by address, which is how foreign pointers and
 * leftovers are recognised. Rows travel from picture_ to the plug-in in a save, and from the
 * plug-in to read_ in a read. As activeHost is one plain global, calls on two instances may
 * alternate but must not nest or overlap.
 */
#include "fuzz/roundtrip/InstanceHost.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tgahost/kit/Selectors.h"
#include "tgahost/kit/TgaFile.h"

namespace fuzzhost {

using tgahost::ParamBlock;
namespace field = tgahost::field;

namespace {

// Set only around FilterMain in Call and null at other times, so a procedure the plug-in calls too
// late faults in Active instead of working on the wrong instance.
InstanceHost* activeHost = nullptr;

constexpr int32_t kLargestSide = tgahost::kTgaLargestDimension;
constexpr int32_t kMaxChannels = 4;
// The instance's own block is the one handle not bounded by the image or the file.
constexpr int64_t kLargestGlobals = 4096;
// A read's buffers: rows of about 64 KiB or one row, a read buffer of up to 128 KiB, a carry
// buffer of one packet of 127 pixels of up to 4 bytes and one file row.
constexpr int64_t kLargestReadBuffer = tgahost::reader::kReadBufferSize;
constexpr int64_t kCarryPacketBytes = tgahost::reader::kCarryPacketBytes;
// A save's handles: the row, and twice the row for its packets.
constexpr int64_t kLargestSaveBytesPerPixel = 2 * kMaxChannels;
constexpr uint8_t kLockFlag = 1;
// Not zero, so that plug-in code which counts on cleared memory gives a visibly different result,
// and the same one on each run.
constexpr uint8_t kFreshFill = 0xA5;
constexpr int kChannelMapEntries = 16;
// 1,048,576 pixels; at 4 bytes each, the kept copy of an image takes at most 4 MiB.
constexpr int64_t kLargestKeptPixels = 1 << 20;

// Compares by range, so it relies on prepare and finish being the lowest and highest selector of
// their operation.
Operation OperationOf(int16_t selector) {
    if (selector >= tgahost::kReadPrepare && selector <= tgahost::kReadFinish) {
        return Operation::kRead;
    }
    if (selector >= tgahost::kWritePrepare && selector <= tgahost::kWriteFinish) {
        return Operation::kWrite;
    }
    return Operation::kOther;
}

InstanceHost& Active(const char* what) {
    if (activeHost == nullptr) Fault("%s called outside every call of FilterMain", what);
    return *activeHost;
}

}  // namespace

// The host's procedures, each of exactly the type through which the plug-in calls it.
struct Procedures {
    static void NeverCalled() { Fault("the plug-in called a buffer-suite slot it must not call"); }

    // The ID and flag are checked before the injected failure, so a wrong call faults even when it
    // is the one chosen to fail. There is no lock count: locking again returns the same address,
    // and the data does not move.
    static void* Lock(tga::HostBufferRecord* id, uint8_t flag) {
        InstanceHost& host = Active("lock");
        auto found = host.buffers_.find(id);
        if (found == host.buffers_.end()) Fault("lock of a buffer this instance was never given");
        if (flag != kLockFlag) Fault("lock with the flag %u", flag);
        if (host.FailNow(Failing::kLock)) return nullptr;
        return found->second.data;
    }

    static void Free(tga::HostBufferRecord* id) {
        InstanceHost& host = Active("free");
        auto found = host.buffers_.find(id);
        if (found == host.buffers_.end()) {
            Fault("free of a buffer this instance was never given, or twice");
        }
        std::free(found->second.data);
        // With the entry gone, a further lock or free of this ID finds nothing, until an
        // allocation happens to get the same address.
        host.buffers_.erase(found);
    }

    static int16_t Allocate(int64_t size, tga::HostBufferRecord** id) {
        InstanceHost& host = Active("allocate");
        *id = nullptr;
        if (host.operation_ != Operation::kRead) {
            Fault("a buffer of %lld bytes asked for at selector %d, outside a read",
                  static_cast<long long>(size), host.selector_);
        }
        // The limits come from the block as it stands at this moment, so a buffer above the fixed
        // limits passes only once the plug-in has written the columns or row stride that justify
        // it. For 1000 columns the carry limit is kCarryPacketBytes + 4000.
        const int64_t columns = std::max<int64_t>(0, host.block_.GetSigned(field::columns));
        const int64_t rowStride = host.block_.GetSigned(field::rowStride);
        const int64_t largest =
            std::max({kLargestReadBuffer, rowStride, kCarryPacketBytes + kMaxChannels * columns});
        if (size <= 0 || size > largest) {
            Fault("a read buffer of %lld bytes, for rows of %lld bytes and %lld columns",
                  static_cast<long long>(size), static_cast<long long>(rowStride),
                  static_cast<long long>(columns));
        }
        // The ID was set to null above, so after this failure the plug-in holds no buffer and must
        // not free one.
        if (host.FailNow(Failing::kAllocate)) return kHostAllocateFailure;
        auto* data = static_cast<uint8_t*>(std::malloc(size_t(size)));
        if (data == nullptr) Fault("out of memory for %lld bytes", static_cast<long long>(size));
        std::memset(data, kFreshFill, size_t(size));
        // The data's address serves as the buffer's ID.
        host.buffers_.emplace(data, InstanceHost::Buffer{data, size_t(size)});
        *id = reinterpret_cast<tga::HostBufferRecord*>(data);
        return 0;
    }

    // A size of 0 is accepted. The limit is the largest of three: for 300 columns the row term is
    // 8 * 300 = 2400, so 4096 or the file size decides; for 1000 columns it is 8000. The current
    // operation is stored with the handle for the release checks at finish.
    static void** NewHandle(int32_t size) {
        InstanceHost& host = Active("newHandle");
        const int64_t columns = std::max<int64_t>(0, host.block_.GetSigned(field::columns));
        const int64_t largest =
            std::max({kLargestGlobals, kLargestSaveBytesPerPixel * columns, host.FileSize()});
        if (size < 0 || size > largest) {
            Fault("a handle of %d bytes at selector %d, for %lld columns and a file of %lld bytes",
                  size, host.selector_, static_cast<long long>(columns),
                  static_cast<long long>(host.FileSize()));
        }
        if (host.FailNow(Failing::kNewHandle)) return nullptr;
        return host.MakeHandle(size_t(size), host.operation_);
    }

    // The options handle may be disposed of, but the plug-in must then clear or replace the
    // record's pointer before it returns, because Call checks that the pointer is live.
    static void DisposeHandle(void** handle) {
        InstanceHost& host = Active("disposeHandle");
        if (host.handles_.count(handle) == 0) {
            Fault("dispose of a handle this instance was never given, or twice");
        }
        // globals_ becomes known only after the call that created the block has returned. Should
        // that same call dispose of the block yet leave it in the slot, Call faults on the slot
        // instead.
        if (handle == host.globals_) Fault("the plug-in disposed of its own block's handle");
        host.FreeHandle(handle);
    }

    static int32_t HandleSize(void** handle) {
        return int32_t(Active("handleSize").HandleSize(handle));
    }

    // An injected abort is reported by one call only; later calls answer 0 again, so the plug-in
    // has to act on the first answer.
    static uint8_t TestAbort() { return Active("testAbort").FailNow(Failing::kAbort) ? 1 : 0; }

    static void ShowProgress(int32_t done, int32_t total) {
        InstanceHost& host = Active("showProgress");
        const int32_t rows = int32_t(host.block_.GetSigned(field::rows));
        // Progress may repeat a value but not fall: after 5, another 5 passes and 4 faults. The
        // total must be the image's row count.
        if (total != rows || done < 1 || done > total || done < host.lastProgress_) {
            Fault("progress %d of %d after %d, in an image of %d rows", done, total,
                  host.lastProgress_, rows);
        }
        host.lastProgress_ = done;
    }

    static int16_t RequestArea() {
        InstanceHost& host = Active("requestArea");
        if (host.selector_ != tgahost::kWriteContinue) {
            Fault("requestArea called at selector %d", host.selector_);
        }
        // Fails before the row is recorded or counted, so a refused row leaves lastRowRequested_
        // and rowsRequested_ as they were.
        if (host.FailNow(Failing::kRequestArea)) return kHostRequestFailure;
        // Rows are asked for from the top down, each once; write start gave the first.
        const int32_t top = int32_t(host.block_.GetSigned(field::areaTop));
        // lastRowRequested_ is 0 after write start, so the first row accepted here is 1 or later.
        // Skipped rows are not faulted here; rowsRequested_ lets the caller find them.
        if (top <= host.lastRowRequested_) {
            Fault("row %d asked for after row %d", top, host.lastRowRequested_);
        }
        host.lastRowRequested_ = top;
        ++host.rowsRequested_;
        host.FillRow(top);
        return 0;
    }

    static void HostCallback(int32_t request, uint64_t*) {
        Fault("hostCallback %d called, though no dialog was confirmed", request);
    }
    // The host offers no UI suite: an options dialog cannot be shown.
    static int32_t ObtainSuite(const char*, int32_t, const void** suite) {
        *suite = nullptr;
        return -1;
    }
    static int32_t RelinquishSuite(const char* name, int32_t) {
        Fault("suite %s given back, though none was given", name);
    }
};

InstanceHost::InstanceHost(int file) {
    // The suite tables are members and the block stores their addresses, so the block is usable
    // only while this object stays in place; this is also why copying is deleted.
    fuzzcheck::LayOutSuites<Procedures>(bufferSuite_, handleSuite_, basicSuite_, true);

    block_.SetPointer(field::testAbort, reinterpret_cast<void*>(&Procedures::TestAbort));
    block_.SetPointer(field::showProgress, reinterpret_cast<void*>(&Procedures::ShowProgress));
    block_.SetPointer(field::requestArea, reinterpret_cast<void*>(&Procedures::RequestArea));
    block_.SetPointer(field::hostCallback, reinterpret_cast<void*>(&Procedures::HostCallback));
    block_.SetPointer(field::bufferSuite, bufferSuite_);
    block_.SetPointer(field::handleSuite, handleSuite_);
    block_.SetPointer(field::basicSuite, basicSuite_);
    // Bit n stands for colour mode n: 0x000E sets bits 1, 2 and 3, the ones TakeDescription tests.
    block_.Set(field::acceptedModes, 0x000E);  // grey scale, indexed and RGB colour
    SetFile(file);
}

InstanceHost::~InstanceHost() {
    // The host drops the document and the instance: what is left is the host's to free.
    for (auto& [id, buffer] : buffers_)
        std::free(buffer.data);
    // The instance's block and the options handle are in this map too, so DropInstance need not be
    // called first.
    for (auto& [handle, record] : handles_) {
        std::free(*handle);
        delete handle;
    }
}

// Only stores the descriptor: nothing here closes it, so it stays the caller's and must be open
// during calls. FileSize uses it for the limit on handles.
void InstanceHost::SetFile(int file) {
    file_ = file;
    block_.Set(field::fileHandle, uint64_t(file));
}

void InstanceHost::SetPicture(const Picture* picture) {
    // Only the pointer is kept, so the picture must not be null and must outlive the saves that
    // use it. If a later read changes the record's rows or columns, call this again before saving,
    // or FillRow writes filler instead of the picture.
    picture_ = picture;
    block_.Set(field::colorMode, tgahost::kColorModeRgb);
    block_.Set(field::rows, uint64_t(picture->rows));
    block_.Set(field::columns, uint64_t(picture->columns));
    block_.Set(field::imageChannels, uint64_t(picture->channels));
}

void InstanceHost::GiveOptionsHandle(const std::vector<uint8_t>& bytes) {
    // Tagged kOther, so the checks at finish do not count it against a read or save. An options
    // handle given earlier is not freed here; it turns into a stray handle and lives until it is
    // disposed of or the destructor runs.
    void** handle = MakeHandle(bytes.size(), Operation::kOther);
    // An empty vector may return a null data pointer, which memcpy must not be given even for 0
    // bytes.
    if (!bytes.empty()) std::memcpy(*handle, bytes.data(), bytes.size());
    block_.SetPointer(field::optionsHandle, handle);
}

void InstanceHost::Inject(Failing what, uint32_t at) {
    failing_ = what;
    failAt_ = at;
    // Counting restarts here, so `at` is relative to this call of Inject. A run with `at` 0 only
    // counts, and callsOf then tells how many failure points there are to try.
    std::fill(std::begin(calls_), std::end(calls_), 0);
    injectedHappened_ = false;
}

bool InstanceHost::FailNow(Failing what) {
    // Incremented before the comparison, so the first call is number 1 and 0 never matches a real
    // call. With failAt_ 3, calls 1 and 2 succeed, 3 fails and 4 succeeds again. calls_ needs one
    // entry for each value of Failing.
    const uint32_t call = ++calls_[size_t(what)];
    if (what != failing_ || call != failAt_) return false;
    injectedHappened_ = true;
    return true;
}

// A handle is two allocations: a cell from new, whose address is the handle, and the bytes it
// points to, from malloc. The block gets exactly the size asked for, so a memory checker can
// notice an overrun of one byte. Size 0 still gets a real address, while 0 is recorded as its
// size.
void** InstanceHost::MakeHandle(size_t size, Operation operation) {
    auto** handle = new void*;
    *handle = std::malloc(size == 0 ? 1 : size);
    if (*handle == nullptr) Fault("out of memory for %zu bytes", size);
    std::memset(*handle, kFreshFill, size);
    handles_.emplace(handle, Handle{size, operation});
    return handle;
}

void InstanceHost::FreeHandle(void** handle) {
    // The bytes go first, since their address is stored in the cell deleted below. The caller must
    // have made sure that the handle is live.
    std::free(*handle);
    handles_.erase(handle);
    delete handle;
}

size_t InstanceHost::HandleSize(void** handle) const {
    auto found = handles_.find(handle);
    if (found == handles_.end()) Fault("the size of a handle this instance was never given");
    return found->second.size;
}

int64_t InstanceHost::FileSize() const {
    struct stat status;
    // Asked afresh each time, so a file that grows during a save raises the handle limit. If fstat
    // fails the file adds nothing, and the other limits still apply.
    return fstat(file_, &status) == 0 ? int64_t(status.st_size) : 0;
}

void InstanceHost::DropInstance() {
    if (globals_ != nullptr) FreeHandle(globals_);
    // Both must be cleared together: a slot left set would name a freed handle, and globals_ left
    // set would make the next Call fault on a changed slot.
    globals_ = nullptr;
    dataSlot_ = 0;
}

size_t InstanceHost::strayHandles() const {
    void** options = block_.GetPointer<void*>(field::optionsHandle);
    size_t stray = 0;
    for (const auto& [handle, record] : handles_) {
        if (handle != globals_ && handle != options) ++stray;
    }
    return stray;
}

bool InstanceHost::InsideBuffer(const uint8_t* address, size_t bytes) const {
    for (const auto& [id, buffer] : buffers_) {
        // The address is placed within the buffer first, so the subtraction cannot go negative,
        // and the length is compared with what remains instead of being added to the address,
        // which could overflow. In a 100-byte buffer, offset 90 allows 10 bytes but not 11.
        if (address >= buffer.data && address <= buffer.data + buffer.size &&
            bytes <= size_t(buffer.data + buffer.size - address)) {
            return true;
        }
    }
    return false;
}

bool InstanceHost::InsideHandle(const uint8_t* address, size_t bytes) const {
    for (const auto& [handle, record] : handles_) {
        const auto* data = static_cast<const uint8_t*>(*handle);
        if (address >= data && address <= data + record.size &&
            bytes <= size_t(data + record.size - address)) {
            return true;
        }
    }
    return false;
}

int16_t InstanceHost::Call(int16_t selector) {
    selector_ = selector;
    operation_ = OperationOf(selector);
    // The plug-in may leave these fields alone, so values from an earlier operation must not pass
    // for this read's. Resetting read_ also means that a failed read start leaves `described`
    // false.
    if (selector == tgahost::kReadStart) {
        // The host's own plane order stands where the plug-in names none.
        for (uint32_t j = 0; j < kMaxChannels; ++j)
            block_.Set(tgahost::Field{"channelMap", field::channelMap.offset + 2 * j, 2}, j);
        block_.Set(field::channelStride, 1);
        block_.SetPointer(field::profileHandle, nullptr);
        block_.Set(field::profileSize, 0);
        read_ = Delivered{};
        lastProgress_ = 0;
    }
    if (selector == tgahost::kWriteStart) {
        writeChannels_ = 0;
        rowsRequested_ = 0;
        // Row 0 is filled after write start without a requestArea call, so it already counts as
        // asked for.
        lastRowRequested_ = 0;
        lastProgress_ = 0;
    }
    activeHost = this;
    // Starts at 0, so a plug-in that leaves the slot untouched reports success.
    int16_t result = 0;
    FilterMain(selector, reinterpret_cast<tga::HostFormatRecord*>(block_.data()), &dataSlot_,
               &result);
    activeHost = nullptr;
    // The first non-zero value in the slot is taken as the instance's block. From then on the slot
    // must hold that same handle after each call; only DropInstance lets it change.
    if (globals_ == nullptr && dataSlot_ != 0) {
        globals_ = reinterpret_cast<void**>(dataSlot_);
        if (!IsLiveHandle(globals_)) Fault("the instance's block is not a handle of the host");
    }
    if (globals_ != nullptr && reinterpret_cast<void**>(dataSlot_) != globals_) {
        Fault("the instance's slot changed at selector %d", selector);
    }
    void** options = block_.GetPointer<void*>(field::optionsHandle);
    if (options != nullptr && !IsLiveHandle(options)) {
        Fault("the record's options handle is not a live handle after selector %d", selector);
    }

    const auto* pixels = block_.GetPointer<const uint8_t>(field::pixels);
    switch (selector) {
        case tgahost::kReadStart:
            if (result == 0) TakeDescription();
            break;
        case tgahost::kReadContinue:
            // Success with null pixels means that this call delivered no rows, so there is nothing
            // to take.
            if (result == 0 && pixels != nullptr) TakeChunk();
            break;
        case tgahost::kReadFinish:
            if (pixels != nullptr) Fault("pixels kept after read finish");
            // Runs whatever the result was: a failed read must release its blocks as well.
            CheckReadReleased(selector);
            break;
        case tgahost::kWriteStart:
            if (result == 0) {
                // Comes before FillRow, so a save's stricter layout is enforced and writeChannels_
                // is set before any pixel is written.
                CheckRowDescription();
                FillRow(0);
            }
            break;
        case tgahost::kWriteContinue:
            if (pixels != nullptr) Fault("pixels kept after write continue");
            break;
        case tgahost::kWriteFinish:
            CheckWriteReleased();
            break;
        default:
            break;
    }
    return result;
}

// The image as read start described it: what a host needs to take the rows.
void InstanceHost::TakeDescription() {
    const int mode = int(block_.Get(field::colorMode));
    // The range test comes first and keeps the shift count small. For mode 2, 0x000E >> 2 is 3,
    // whose lowest bit is 1, so the mode is accepted.
    if (mode < 1 || mode > 3 || (block_.Get(field::acceptedModes) >> mode & 1) == 0) {
        Fault("colour mode %d, which the host does not accept", mode);
    }
    const int64_t rows = block_.GetSigned(field::rows);
    const int64_t columns = block_.GetSigned(field::columns);
    // The products below and the casts to int32_t rely on these bounds.
    if (rows < 1 || rows > kLargestSide || columns < 1 || columns > kLargestSide) {
        Fault("an image of %lld x %lld", static_cast<long long>(columns),
              static_cast<long long>(rows));
    }
    const int64_t channels = int64_t(block_.Get(field::imageChannels));
    // Only RGB, mode 3, may carry a fourth channel; the other two modes have exactly one.
    const bool channelsFit = mode == 3 ? channels == 3 || channels == 4 : channels == 1;
    if (!channelsFit || block_.GetSigned(field::firstChannel) != 0 ||
        block_.GetSigned(field::lastChannel) != channels - 1 ||
        block_.GetSigned(field::pixelStride) != channels) {
        Fault("%lld channels in colour mode %d, channels %lld to %lld, %lld bytes a pixel",
              static_cast<long long>(channels), mode,
              static_cast<long long>(block_.GetSigned(field::firstChannel)),
              static_cast<long long>(block_.GetSigned(field::lastChannel)),
              static_cast<long long>(block_.GetSigned(field::pixelStride)));
    }
    const int64_t stride = block_.GetSigned(field::rowStride);
    // Padding is allowed up to 4 bytes a pixel: 100 columns of 3 channels may have rows of 300 to
    // 400 bytes.
    if (stride < columns * channels || stride > columns * kMaxChannels) {
        Fault("rows of %lld bytes for %lld pixels of %lld bytes", static_cast<long long>(stride),
              static_cast<long long>(columns), static_cast<long long>(channels));
    }
    for (int j = 0; j < channels; ++j) {
        if (block_.ChannelMapEntry(j) < 0 || block_.ChannelMapEntry(j) >= channels) {
            Fault("channel map entry %d is %d", j, block_.ChannelMapEntry(j));
        }
    }
    const auto* pixels = block_.GetPointer<const uint8_t>(field::pixels);
    // Even before the first chunk, the pixels must point at a live buffer with room for one full
    // row.
    if (pixels == nullptr || !InsideBuffer(pixels, size_t(stride))) {
        Fault("read start left pixels outside every buffer of the instance");
    }
    void** profile = block_.GetPointer<void*>(field::profileHandle);
    const uint64_t profileSize = block_.Get(field::profileSize);
    // A handle and a size must come together: with a handle the size runs from 1 to the handle's
    // own size, and without one it must be 0. HandleSize itself faults on a handle that is not
    // live.
    if (profile != nullptr ? profileSize == 0 || profileSize > HandleSize(profile)
                           : profileSize != 0) {
        Fault("a profile of %llu bytes offered in %s", static_cast<unsigned long long>(profileSize),
              profile != nullptr ? "a smaller handle" : "no handle");
    }
    read_.described = true;
    read_.columns = int32_t(columns);
    read_.rows = int32_t(rows);
    read_.channels = int32_t(channels);
    read_.colorMode = mode;
    // The rows of a large image are checked but not kept.
    if (rows * columns <= kLargestKeptPixels) {
        read_.pixels.assign(size_t(rows * columns * kMaxChannels), 0);
    }
    // Kept for an image of any size, so a repeated row is caught even when its pixels are not
    // stored.
    read_.rowSeen.assign(size_t(rows), false);
}

// One chunk: inside the image, inside a buffer of the instance, and rows not delivered before.
void InstanceHost::TakeChunk() {
    const auto* pixels = block_.GetPointer<const uint8_t>(field::pixels);
    const fuzzcheck::Chunk chunk = fuzzcheck::TakeChunkArea(block_);
    const int64_t rows = chunk.rows, columns = chunk.columns;
    const int64_t top = chunk.top, bottom = chunk.bottom, left = chunk.left, right = chunk.right;
    const int64_t stride = chunk.stride, pixelStride = chunk.pixelStride;
    if (!InsideBuffer(pixels, size_t(chunk.span()))) {
        Fault("a chunk of %lld rows of %lld bytes that no buffer of the instance holds",
              static_cast<long long>(bottom - top), static_cast<long long>(stride));
    }
    // The size must still be the one read start described, because rowSeen and the kept pixels
    // were sized from it.
    if (!read_.described || rows != read_.rows || columns != read_.columns) {
        Fault("rows delivered by a read that read start did not describe");
    }
    const int64_t channels = read_.channels;
    int map[kMaxChannels];
    for (int k = 0; k < channels; ++k)
        map[k] = block_.ChannelMapEntry(k);
    for (int64_t row = top; row < bottom; ++row) {
        // A row is marked as a whole, whatever columns the chunk covers, so delivering it in a
        // left and a right half faults on the second half.
        if (read_.rowSeen[size_t(row)])
            Fault("row %lld delivered twice", static_cast<long long>(row));
        read_.rowSeen[size_t(row)] = true;
        if (read_.pixels.empty()) continue;
        const uint8_t* from = pixels + (row - top) * stride;
        // The source counts rows from the top of the chunk, the target from the top of the image.
        // With 10 columns, row 2 and left 3 the target offset is (2 * 10 + 3) * 4 = 92.
        uint8_t* to = read_.pixels.data() + size_t((row * columns + left) * kMaxChannels);
        // The channel map turns the plug-in's byte order into the host's: with a map of 2, 1, 0
        // the first byte of a pixel lands at index 2. With fewer than 4 channels, the bytes no
        // entry names keep the 0 they were given at read start.
        for (int64_t x = 0; x < right - left; ++x) {
            for (int64_t k = 0; k < channels; ++k)
                to[x * kMaxChannels + map[k]] = from[x * pixelStride + k];
        }
    }
    read_.rowsDelivered += int32_t(bottom - top);
}

// The row a save asks for: the whole width, the channels it writes in the file's byte order.
void InstanceHost::CheckRowDescription() {
    const int64_t columns = block_.GetSigned(field::columns);
    const int64_t last = block_.GetSigned(field::lastChannel);
    // lastChannel is inclusive, so channels 0 to 2 make 3.
    const int64_t channels = last + 1;
    if (block_.GetSigned(field::firstChannel) != 0 || (channels != 3 && channels != 4) ||
        block_.GetSigned(field::pixelStride) != channels ||
        block_.GetSigned(field::rowStride) != channels * columns ||
        block_.GetSigned(field::channelStride) != 1) {
        Fault("a save's row of channels %lld to %lld, %lld bytes a pixel, %lld a row",
              static_cast<long long>(block_.GetSigned(field::firstChannel)),
              static_cast<long long>(last),
              static_cast<long long>(block_.GetSigned(field::pixelStride)),
              static_cast<long long>(block_.GetSigned(field::rowStride)));
    }
    // The bottom and right edges are exclusive: 0 to 1 is a single row.
    if (block_.GetSigned(field::areaTop) != 0 || block_.GetSigned(field::areaBottom) != 1 ||
        block_.GetSigned(field::areaLeft) != 0 || block_.GetSigned(field::areaRight) != columns) {
        Fault("write start described an area other than the first row");
    }
    // Checks four entries even when the save writes three channels, so the unused one must hold a
    // value from 0 to 3 too.
    for (int k = 0; k < kMaxChannels; ++k) {
        if (block_.ChannelMapEntry(k) < 0 || block_.ChannelMapEntry(k) >= kMaxChannels) {
            Fault("a save's channel map entry %d is %d", k, block_.ChannelMapEntry(k));
        }
    }
    // Set only once the checks have passed, so after a write start that fails it stays at the 0
    // Call gave it.
    writeChannels_ = int32_t(channels);
}

// Places the pixels of the area now described into pixels, by the record's plane fields; where
// the host has no picture, or no such channel, the bytes are the host's own filler.
void InstanceHost::FillRow(int32_t row) {
    auto* pixels = block_.GetPointer<uint8_t>(field::pixels);
    const int64_t rows = block_.GetSigned(field::rows);
    const int64_t columns = block_.GetSigned(field::columns);
    const int64_t top = block_.GetSigned(field::areaTop);
    const int64_t bottom = block_.GetSigned(field::areaBottom);
    const int64_t left = block_.GetSigned(field::areaLeft);
    const int64_t right = block_.GetSigned(field::areaRight);
    const int64_t first = block_.GetSigned(field::firstChannel);
    const int64_t last = block_.GetSigned(field::lastChannel);
    const int64_t pixelStride = block_.GetSigned(field::pixelStride);
    const int64_t channelStride = block_.GetSigned(field::channelStride);
    if (top != row || bottom != top + 1 || top < 0 || bottom > rows || left < 0 || left >= right ||
        right > columns) {
        Fault("row %d asked for as rows %lld to %lld, columns %lld to %lld of %lld x %lld", row,
              static_cast<long long>(top), static_cast<long long>(bottom),
              static_cast<long long>(left), static_cast<long long>(right),
              static_cast<long long>(columns), static_cast<long long>(rows));
    }
    // The bound on last keeps the local map within its 16 entries. The stride must hold one whole
    // pixel: channels 0 to 2, one byte apart, need at least 3 bytes.
    if (first < 0 || first > last || last >= kChannelMapEntries || channelStride < 1 ||
        pixelStride < (last - first) * channelStride + 1) {
        Fault("channels %lld to %lld, %lld bytes apart, in pixels of %lld bytes",
              static_cast<long long>(first), static_cast<long long>(last),
              static_cast<long long>(channelStride), static_cast<long long>(pixelStride));
    }
    // The last pixel counts only up to its last channel byte, not its full stride. For 100 pixels
    // of 3 bytes with channels 0 to 2 this is 99 * 3 + 2 + 1 = 300.
    const int64_t bytes = (right - left - 1) * pixelStride + (last - first) * channelStride + 1;
    if (pixels == nullptr ||
        !(InsideHandle(pixels, size_t(bytes)) || InsideBuffer(pixels, size_t(bytes)))) {
        Fault("row %d of %lld bytes asked for where no handle or buffer of the instance lies", row,
              static_cast<long long>(bytes));
    }
    const Picture* picture = picture_;
    // The index into the picture is built from the record's columns and row, so the picture is
    // read only while both sizes agree. Otherwise each byte gets the picture's `missing` value.
    const bool fromPicture =
        picture != nullptr && picture->rows == rows && picture->columns == columns;
    int map[kChannelMapEntries];
    for (int64_t k = 0; k <= last - first; ++k)
        map[k] = block_.ChannelMapEntry(int(first + k));
    for (int64_t x = left; x < right; ++x) {
        uint8_t* to = pixels + (x - left) * pixelStride;
        for (int64_t k = 0; k <= last - first; ++k) {
            const int channel = map[k];
            uint8_t value = picture != nullptr ? picture->missing : kFreshFill;
            if (fromPicture && channel >= 0 && channel < picture->channels) {
                // For row 2, x 5 and channel 1 in a picture of 100 columns and 3 channels, the
                // index is (2 * 100 + 5) * 3 + 1 = 616.
                value = picture->pixels[size_t((int64_t(row) * columns + x) * picture->channels +
                                               channel)];
            }
            to[k * channelStride] = value;
        }
    }
}

// After read finish the read holds nothing: no buffer, no handle but the host's record.
void InstanceHost::CheckReadReleased(int16_t selector) const {
    // Allocate refuses buffers outside a read, so any buffer still alive here came from a read.
    if (!buffers_.empty()) {
        Fault("%zu buffers alive after selector %d", buffers_.size(), selector);
    }
    void** options = block_.GetPointer<void*>(field::optionsHandle);
    for (const auto& [handle, record] : handles_) {
        // Goes by the operation in which the handle was made, so a save's handle does not count
        // here. The options handle is exempt because it belongs to the record and may outlive the
        // read.
        if (handle != globals_ && handle != options && record.operation == Operation::kRead) {
            Fault("a read's handle of %zu bytes alive after read finish", record.size);
        }
    }
}

// After write finish the write holds nothing: neither of its handles.
void InstanceHost::CheckWriteReleased() const {
    // Looks at handles alone, since a save cannot obtain a buffer from Allocate.
    void** options = block_.GetPointer<void*>(field::optionsHandle);
    for (const auto& [handle, record] : handles_) {
        if (handle != globals_ && handle != options && record.operation == Operation::kWrite) {
            Fault("a save's handle of %zu bytes alive after write finish", record.size);
        }
    }
}

}  // namespace fuzzhost
