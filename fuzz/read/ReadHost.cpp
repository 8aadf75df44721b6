/*
 * Plays the host's side of a read for one input and checks what the plug-in does with it. SetupOf
 * splits a trailing setup off the input; the constructor serves the rest through a memory-backed
 * descriptor and fills the parameter block with callbacks and suites. Call then runs FilterMain
 * for one selector, during which the static procedures reach the host through activeHost. Buffers
 * and handles given out are kept in two maps, against which every later lock, free, dispose or
 * size request is checked. Failures named by the setup are injected by counting calls and noted in
 * the CallEvents of the call under way, so that the fuzz target can judge the answer.
 */
#include "fuzz/read/ReadHost.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/os/MovableMemory.h"
#include "tgahost/kit/TgaFile.h"

namespace tgafuzz {

using tgahost::ParamBlock;
namespace field = tgahost::field;

namespace {

// The procedures are plain functions without a context argument, so this is how they find their
// host. It is set only while Call runs FilterMain; a procedure called at another time would find
// null here.
ReadHost* activeHost = nullptr;

namespace reader = tgahost::reader;
namespace info_record = tgahost::info_record;
namespace old_info_record = tgahost::old_info_record;

// The instance's own block is the one handle not bounded by the file.
constexpr int32_t kLargestGlobals = 4096;
// Handles that the read makes for itself hold an info record, of either layout.
constexpr int32_t kLargestRecord = int32_t(std::max(info_record::kSize, old_info_record::kSize));
constexpr uint8_t kLockFlag = 1;

// The file lives in memory, behind a descriptor as the plug-in's file primitives need one.
int FileDescriptor() {
    // Made once and shared by all inputs of the process. What an earlier input left in the file,
    // and the file position, are therefore the ReadHost constructor's to reset.
    static int descriptor = [] {
        int made = memfd_create("tga-fuzz-file", MFD_CLOEXEC);
        if (made < 0) {
            FILE* file = std::tmpfile();
            made = file != nullptr ? dup(fileno(file)) : -1;
        }
        if (made < 0) Fault("no file to serve the input from");
        return made;
    }();
    return descriptor;
}

}  // namespace

// The host's own reading of the header: the pixel data begin after the header, the image ID and
// a colour map of unsigned length, and a file row is width x bytes per pixel.
ReadHost::FileFacts ReadHost::FactsOf(const uint8_t* file, size_t size) {
    FileFacts facts;
    // A file too short for a header keeps the default facts, since decoding would read past its
    // end.
    if (size < tgahost::tga_header::kSize) return facts;
    const tgahost::TgaHeader header = tgahost::DecodeTgaHeader(file);
    // Entry bits are rounded up to whole bytes: 256 entries of 15 bits take (15 + 7) / 8 = 2 bytes
    // each, 512 in all. The product is taken in 64 bits.
    const int64_t mapBytes = header.colorMapType == 1
                                 ? (header.mapEntryBits + 7) / 8 * int64_t(header.colorMapLength)
                                 : 0;
    const int64_t start = int64_t(tgahost::tga_header::kSize) + header.idLength + mapBytes;
    // A header can claim an ID and a map longer than the file. The room is then 0, not negative,
    // and CheckBufferSize accepts no read buffer at all.
    facts.pixelRoom = std::max<int64_t>(0, int64_t(size) - start);
    facts.runLength = header.rle();
    facts.rowBytes = int64_t(tgahost::PixelFileBytes(header)) * header.width;
    return facts;
}

// Without the marker at the very end, the whole input is the file and the default setup applies.
// With it, *size shrinks by the trailer, so the plug-in never sees the setup bytes as file
// content.
HostSetup SetupOf(const uint8_t* data, size_t* size) {
    HostSetup setup;
    // The length is tested first: for a shorter input the marker's address could lie before the
    // data.
    if (*size < kTrailerBytes ||
        std::memcmp(data + *size - sizeof kSetupMarker, kSetupMarker, sizeof kSetupMarker) != 0) {
        return setup;
    }
    *size -= kTrailerBytes;
    const uint8_t* b = data + *size;
    // Low byte first, one bit for each colour mode: bytes 08 00 give 0x0008, which accepts mode 3
    // alone.
    setup.acceptedModes = uint16_t(b[0] | b[1] << 8);
    setup.options = HostSetup::Options(b[2] & 3);
    // Bits 4 and 16 switch something off, while bit 8 switches something on. So 0x0A means options
    // value 2, a size entry, movable handles and a second read.
    setup.sizeEntry = (b[2] & 4) == 0;
    setup.movableHandles = (b[2] & 8) != 0;
    setup.readTwice = (b[2] & 16) == 0;
    setup.otherSize = b[3];
    // These four positions count from 1, because each counter is raised before it is compared. A
    // zero byte thus injects no failure of that kind.
    setup.failAllocateAt = b[4];
    setup.failNewHandleAt = b[5];
    setup.failLockAt = b[6];
    setup.abortAt = b[7];
    std::memcpy(setup.recordBytes, b + 8, sizeof setup.recordBytes);
    return setup;
}

// The host's procedures, each of exactly the type through which the plug-in calls it.
struct Procedures {
    static void NeverCalled() { Fault("the plug-in called a buffer-suite slot it must not call"); }

    static void* Lock(tga::HostBufferRecord* id, uint8_t flag) {
        ReadHost& host = *activeHost;
        auto found = host.buffers_.find(id);
        if (found == host.buffers_.end()) Fault("lock of a buffer the host never gave");
        if (flag != kLockFlag) Fault("lock with the flag %u", flag);
        // Only a lock with a known ID and the right flag is counted, so failLockAt refers to valid
        // locks.
        ++host.lockCalls_;
        if (host.injecting && host.lockCalls_ == host.setup_.failLockAt) {
            host.events_->lockFailed = true;
            return nullptr;
        }
        return found->second.data;
    }

    static void Free(tga::HostBufferRecord* id) {
        ReadHost& host = *activeHost;
        auto found = host.buffers_.find(id);
        if (found == host.buffers_.end()) Fault("free of a buffer the host never gave, or twice");
        // The entry is erased along with the data, so a second free of the same ID is no longer
        // found and ends in the fault above.
        std::free(found->second.data);
        host.buffers_.erase(found);
    }

    static int16_t Allocate(int64_t size, tga::HostBufferRecord** id) {
        ReadHost& host = *activeHost;
        *id = nullptr;
        // Must come before the counter is raised: the check uses allocationsInCall_ as a
        // zero-based index, 0 for the first buffer of a call.
        host.CheckBufferSize(size);
        ++host.allocationsInCall_;
        ++host.allocateCalls_;
        if (host.injecting && host.allocateCalls_ == host.setup_.failAllocateAt) {
            host.events_->allocateFailed = true;
            return kHostAllocateFailure;
        }
        auto* data = static_cast<uint8_t*>(std::malloc(size_t(size)));
        if (data == nullptr) Fault("out of memory for %lld bytes", static_cast<long long>(size));
        // The fuzz target changes freshFill between its two reads. A byte the plug-in delivers
        // without having written it then differs between them and shows in the rows' hash.
        std::memset(data, host.freshFill, size_t(size));
        // The data's address serves as the buffer's ID.
        host.buffers_.emplace(data, ReadHost::Buffer{data, size_t(size)});
        *id = reinterpret_cast<tga::HostBufferRecord*>(data);
        return 0;
    }

    static void** NewHandle(int32_t size) { return activeHost->NewHandle(size); }
    static void DisposeHandle(void** handle) { activeHost->DisposeHandle(handle); }
    static int32_t HandleSize(void** handle) {
        return int32_t(activeHost->SizeOfHandle(handle, "handleSize"));
    }

    static uint8_t TestAbort() {
        ReadHost& host = *activeHost;
        ++host.abortCalls_;
        // Says stop at one call only; the tests after it answer 0 again. The plug-in has to act on
        // that single answer, as the event makes the target expect a cancelled result.
        if (host.injecting && host.abortCalls_ == host.setup_.abortAt) {
            host.events_->aborted = true;
            return 1;
        }
        return 0;
    }

    static void ShowProgress(int32_t done, int32_t total) {
        ReadHost& host = *activeHost;
        const int32_t rows = int32_t(host.block_.GetSigned(field::rows));
        // The total must be the image's row count, and progress may stand still but not go back:
        // after 8 of 10, another 8 passes and 7 is a fault.
        if (total != rows || done < 1 || done > total || done < host.lastProgress_) {
            Fault("progress %d of %d after %d, in an image of %d rows", done, total,
                  host.lastProgress_, rows);
        }
        host.lastProgress_ = done;
    }

    static int16_t RequestArea() { Fault("requestArea called during a read"); }
    static void HostCallback(int32_t request, uint64_t*) {
        Fault("hostCallback %d called during a read", request);
    }
    static int32_t ObtainSuite(const char* name, int32_t, const void**) {
        Fault("suite %s asked for during a read", name);
    }
    static int32_t RelinquishSuite(const char* name, int32_t) {
        Fault("suite %s given back during a read", name);
    }
};

ReadHost::ReadHost(const HostSetup& setup, const uint8_t* file, size_t fileSize)
    : setup_(setup),
      fileSize_(uint32_t(fileSize)),
      file_(FactsOf(file, fileSize)),
      descriptor_(FileDescriptor()) {
    // Truncating first removes the tail of a longer earlier input. pwrite leaves the file position
    // alone, so the seek is needed to undo the reads of the previous host. A short write counts as
    // a failure too.
    if (ftruncate(descriptor_, 0) != 0 ||
        (fileSize != 0 && pwrite(descriptor_, file, fileSize, 0) != ssize_t(fileSize)) ||
        lseek(descriptor_, 0, SEEK_SET) != 0) {
        Fault("cannot serve a file of %zu bytes", fileSize);
    }

    fuzzcheck::LayOutSuites<Procedures>(bufferSuite_, handleSuite_, basicSuite_, setup_.sizeEntry);

    block_.SetPointer(field::testAbort, reinterpret_cast<void*>(&Procedures::TestAbort));
    block_.SetPointer(field::showProgress, reinterpret_cast<void*>(&Procedures::ShowProgress));
    block_.SetPointer(field::requestArea, reinterpret_cast<void*>(&Procedures::RequestArea));
    block_.SetPointer(field::hostCallback, reinterpret_cast<void*>(&Procedures::HostCallback));
    block_.SetPointer(field::bufferSuite, bufferSuite_);
    block_.SetPointer(field::handleSuite, handleSuite_);
    block_.SetPointer(field::basicSuite, basicSuite_);
    block_.Set(field::fileHandle, uint64_t(descriptor_));
    block_.Set(field::acceptedModes, setup_.acceptedModes);
    InstallOptionsHandle();
}

ReadHost::~ReadHost() {
    // The host drops the document and the instance: what is left is the host's to free.
    for (auto& [id, buffer] : buffers_)
        std::free(buffer.data);
    // The instance's block and the options record normally remain here. Each block goes back to
    // the allocator it came from, and the cell that held its address is deleted last, since the
    // address is read from it.
    for (auto& [handle, record] : handles_) {
        if (record.movable != nullptr) {
            platform::os::MovableFree(static_cast<platform::os::MovableBlock>(record.movable));
        } else {
            std::free(*handle);
        }
        delete handle;
    }
}

// Puts the info record the setup asks for into the block, or null for none. The first three record
// bytes are the options-chosen flag, the bits per pixel and the RLE choice; the last is what the
// target expects to find unchanged after a read.
void ReadHost::InstallOptionsHandle() {
    const uint8_t* given = setup_.recordBytes;
    void** handle = nullptr;
    switch (setup_.options) {
        case HostSetup::Options::kNone:
            break;
        case HostSetup::Options::kCurrent: {
            handle = MakeHandle(info_record::kSize);
            auto* record = static_cast<uint8_t*>(*handle);
            // MakeHandle fills new memory with freshFill, so the fields not set below need
            // clearing.
            std::memset(record, 0, info_record::kSize);
            record[info_record::kOptionsChosen] = given[0];
            record[info_record::kBitsPerPixel] = given[1];
            std::memcpy(record + info_record::kSignature, info_record::kSignatureText, 4);
            record[info_record::kRleCompression] = given[2];
            break;
        }
        case HostSetup::Options::kOld: {
            handle = MakeHandle(old_info_record::kSize);
            auto* record = static_cast<uint8_t*>(*handle);
            std::memset(record, 0, old_info_record::kSize);
            record[old_info_record::kOptionsChosen] = given[0];
            record[old_info_record::kBitsPerPixel] = given[1];
            std::memcpy(record + old_info_record::kSignature, info_record::kSignatureText, 4);
            record[old_info_record::kRleCompression] = given[2];
            break;
        }
        case HostSetup::Options::kOtherSize: {
            // Where the plug-in cannot learn a handle's size it must take the record as made;
            // a handle shorter than any record would then be a fault of the host.
            size_t size = setup_.otherSize;
            if (!setup_.sizeEntry && !setup_.movableHandles) {
                size = std::max<size_t>(size, old_info_record::kSize);
            }
            handle = MakeHandle(size);
            auto* record = static_cast<uint8_t*>(*handle);
            // The three given bytes are repeated and mixed with the index, so the input decides
            // the whole record: 1, 24, 1 begins 1, 25, 3, 2. A size of 0 writes nothing.
            for (size_t i = 0; i < size; ++i)
                record[i] = given[i % 3] ^ uint8_t(i);
            break;
        }
    }
    block_.SetPointer(field::optionsHandle, handle);
}

// A handle is the address of a separately allocated cell that holds the data's address. The size
// asked for is recorded beside it, as is the movable block, which decides how the handle must
// later be freed.
void** ReadHost::MakeHandle(size_t size) {
    auto** handle = new void*;
    Handle record{size, nullptr};
    if (setup_.movableHandles) {
        platform::os::MovableBlock block = platform::os::MovableAlloc(size);
        if (block == nullptr) Fault("out of movable memory for %zu bytes", size);
        record.movable = block;
        *handle = platform::os::MovableData(block);
    } else {
        *handle = std::malloc(size == 0 ? 1 : size);
        // malloc may answer null for 0 bytes, so an empty handle takes one byte and null here can
        // only mean exhausted memory. The recorded size stays 0.
        if (*handle == nullptr) Fault("out of memory for %zu bytes", size);
    }
    std::memset(*handle, freshFill, size);
    handles_.emplace(handle, record);
    return handle;
}

void** ReadHost::NewHandle(int32_t size) {
    if (size < 0) Fault("newHandle of %d bytes", size);
    // The instance's block comes first; every other handle of a read holds an info record or a
    // profile, which lies inside the file.
    const int32_t limit =
        expectingBlock_ ? kLargestGlobals : std::max<int32_t>(kLargestRecord, int32_t(fileSize_));
    // Cleared even if the request is refused below, so a further handle in the same call gets the
    // limit for records and profiles.
    expectingBlock_ = false;
    if (size > limit) Fault("a handle of %d bytes for a file of %u bytes", size, fileSize_);
    ++newHandleCalls_;
    if (injecting && newHandleCalls_ == setup_.failNewHandleAt) {
        events_->newHandleFailed = true;
        // Kept apart from the events, which each Call clears: the check of the RLE choice at the
        // end of a read still has to know of a refusal.
        newHandleRefused_ = true;
        return nullptr;
    }
    return MakeHandle(size_t(size));
}

// The options handle may be disposed of, provided that the plug-in has put a live handle or null
// in its field by the time Call checks it.
void ReadHost::DisposeHandle(void** handle) {
    auto found = handles_.find(handle);
    if (found == handles_.end()) Fault("dispose of a handle the host never gave, or twice");
    if (handle == globals_) Fault("the plug-in disposed of its own block's handle");
    if (found->second.movable != nullptr) {
        platform::os::MovableFree(static_cast<platform::os::MovableBlock>(found->second.movable));
    } else {
        std::free(*handle);
    }
    handles_.erase(found);
    delete handle;
}

size_t ReadHost::SizeOfHandle(void** handle, const char* what) const {
    auto found = handles_.find(handle);
    if (found == handles_.end()) Fault("%s of a handle the host never gave", what);
    return found->second.size;
}

// A read asks for its rows buffer, then its read buffer when there are pixel data, then its carry
// buffer when they are run-length encoded. What the file can hold bounds each.
void ReadHost::CheckBufferSize(int64_t size) const {
    const int64_t rows = block_.GetSigned(field::rows);
    const int64_t stride = block_.GetSigned(field::rowStride);
    // Whole rows only, no more than the image has, and within the chunk target unless a single row
    // is larger. With a stride of 300, a size of 3000 is ten rows, while 3100 leaves a remainder
    // and is refused.
    const bool rowsBuffer = size > 0 && stride > 0 && size % stride == 0 && size / stride <= rows &&
                            size <= std::max<int64_t>(reader::kChunkTarget, stride);
    const bool readBuffer =
        size > 0 && size <= std::min<int64_t>(reader::kReadBufferSize, file_.pixelRoom);
    const bool carryBuffer =
        size > 0 && file_.runLength && size <= reader::kCarryPacketBytes + file_.rowBytes;
    // Counted afresh in each Call, and a refused allocation counts too. A fourth request within
    // one call fits nothing.
    const int index = allocationsInCall_;
    const bool fits = index == 0   ? rowsBuffer
                      : index == 1 ? readBuffer || carryBuffer
                      : index == 2 ? carryBuffer
                                   : false;
    if (!fits) {
        Fault(
            "buffer %d of a read: %lld bytes, for a file of %u bytes with room for %lld bytes "
            "of pixels, rows of %lld bytes, %lld rows",
            index + 1, static_cast<long long>(size), fileSize_,
            static_cast<long long>(file_.pixelRoom), static_cast<long long>(stride),
            static_cast<long long>(rows));
    }
}

int16_t ReadHost::Call(int16_t selector, CallEvents* events) {
    *events = CallEvents{};
    events_ = events;
    // While the data slot is empty, the first handle asked for is taken to be the instance's block
    // and gets its larger limit.
    expectingBlock_ = dataSlot_ == 0;
    allocationsInCall_ = 0;
    activeHost = this;
    int16_t result = 0;
    FilterMain(selector, reinterpret_cast<tga::HostFormatRecord*>(block_.data()), &dataSlot_,
               &result);
    // The slot's value is the handle itself. It is remembered the first time it is set, and from
    // then on DisposeHandle refuses it and strayHandles leaves it out.
    if (globals_ == nullptr && dataSlot_ != 0) {
        globals_ = reinterpret_cast<void**>(dataSlot_);
        if (!IsLiveHandle(globals_)) Fault("the instance's block is not a handle of the host");
    }
    // The plug-in may have replaced the record, so the field is read again after the call instead
    // of being compared with the handle first installed.
    void** options = block_.GetPointer<void*>(field::optionsHandle);
    if (options != nullptr && !IsLiveHandle(options)) {
        Fault("the record's options handle is not a live handle after selector %d", selector);
    }
    activeHost = nullptr;
    events_ = nullptr;
    return result;
}

bool ReadHost::InsideBuffer(const uint8_t* address, size_t bytes) const {
    for (const auto& [id, buffer] : buffers_) {
        // The bytes left after the address are compared, so no sum can overflow. At offset 90 of a
        // 100-byte buffer, 10 bytes fit and 11 do not; the address just past the end fits 0 bytes
        // only.
        if (address >= buffer.data && address <= buffer.data + buffer.size &&
            bytes <= size_t(buffer.data + buffer.size - address)) {
            return true;
        }
    }
    return false;
}

size_t ReadHost::strayHandles() const {
    void** options = block_.GetPointer<void*>(field::optionsHandle);
    size_t stray = 0;
    for (const auto& [handle, record] : handles_) {
        // The options handle is the one in the block now. If the plug-in installs a new record
        // without disposing of the old one, the old handle counts as stray.
        if (handle != globals_ && handle != options) ++stray;
    }
    return stray;
}

}  // namespace tgafuzz
