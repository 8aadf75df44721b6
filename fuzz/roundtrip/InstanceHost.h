// One instance of the plug-in as a host drives it through FilterMain, for saves and reads alike:
// its own parameter block laid out by byte offsets (the kit's table), its own data slot, the
// file it is given, a picture to save, and exactly sized handles and buffers, each counted by
// the operation whose selector asked for it. It trusts nothing and stops the process on anything
// a host could see go wrong: a chunk outside the image or its buffer, a row asked for out of
// order, a block far larger than the image or file can hold, a handle or buffer that is not its
// own, an operation that leaves a handle or buffer alive after its finish. Two of them side by
// side are two instances of the plug-in in one process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "fuzz/HostChecks.h"
#include "tgahost/kit/ParamBlock.h"
#include "tgahost/kit/Suites.h"

namespace fuzzhost {

// Stops the process with a message: a fault of the plug-in as the host sees it.
using fuzzcheck::Fault;

// The host's own failure codes, which the plug-in must pass on unchanged.
inline constexpr int16_t kHostAllocateFailure = -4242;
inline constexpr int16_t kHostRequestFailure = -4243;

// The one procedure call the host fails on purpose.
enum class Failing : uint8_t { kNothing, kNewHandle, kAllocate, kLock, kAbort, kRequestArea };

// The host's picture: channels bytes a pixel (red, green, blue, and alpha for 4), rows top down.
struct Picture {
    int32_t columns = 0;
    int32_t rows = 0;
    int32_t channels = 3;
    std::vector<uint8_t> pixels;
    uint8_t missing = 0;  // what the host puts in a byte whose channel its image does not have
};

// What a read delivered, by the host's channels: 4 bytes a pixel, rows top down (for images of
// up to a million pixels; of larger ones only which rows came).
struct Delivered {
    bool described = false;  // read start succeeded and described the image
    int32_t columns = 0;
    int32_t rows = 0;
    int32_t channels = 0;
    int32_t colorMode = 0;
    int32_t rowsDelivered = 0;
    std::vector<uint8_t> pixels;
    std::vector<bool> rowSeen;
};

// The operation a selector belongs to; handles and buffers are counted by it.
enum class Operation : uint8_t { kOther, kRead, kWrite };

class InstanceHost {
  public:
    // `file`: the descriptor served as the record's file handle.
    explicit InstanceHost(int file);
    ~InstanceHost();
    InstanceHost(const InstanceHost&) = delete;
    InstanceHost& operator=(const InstanceHost&) = delete;

    tgahost::ParamBlock& block() { return block_; }
    void SetFile(int file);
    // The picture whose rows a save asks for; its size and channels go into the record.
    void SetPicture(const Picture* picture);
    // An options handle of `size` bytes holding `bytes`, made by the host as its own.
    void GiveOptionsHandle(const std::vector<uint8_t>& bytes);
    // Fails the at-th call (from 1) of one procedure from now on; at 0 nothing fails.
    void Inject(Failing what, uint32_t at);
    bool injectedFailureHappened() const { return injectedHappened_; }
    // Counted from the next call.
    uint32_t callsOf(Failing what) const { return calls_[size_t(what)]; }

    // Calls FilterMain once on the instance and returns its result slot, then takes what the
    // selector hands over: the description and rows of a read, the first row of a save; and
    // checks that a finished read or write left nothing of its own alive.
    int16_t Call(int16_t selector);

    const Delivered& delivered() const { return read_; }
    // Rows asked for through requestArea since the last write start; the first row is not.
    int32_t rowsRequested() const { return rowsRequested_; }
    // Bytes of a pixel that the last successful write start asked for; 0 before one.
    int32_t rowChannels() const { return writeChannels_; }

    // Drops the instance's block, as a host does when it is done with the instance; the next
    // call starts a new instance.
    void DropInstance();

    size_t liveBuffers() const { return buffers_.size(); }
    // Handles alive other than the instance's block and the record's options handle.
    size_t strayHandles() const;
    size_t HandleSize(void** handle) const;
    bool IsLiveHandle(void** handle) const { return handles_.count(handle) != 0; }

  private:
    struct Buffer {
        uint8_t* data;
        size_t size;
    };
    struct Handle {
        size_t size;
        Operation operation;
    };
    friend struct Procedures;

    void** MakeHandle(size_t size, Operation operation);
    void FreeHandle(void** handle);
    bool InsideBuffer(const uint8_t* address, size_t bytes) const;
    bool InsideHandle(const uint8_t* address, size_t bytes) const;
    int64_t FileSize() const;
    void TakeDescription();
    void TakeChunk();
    void CheckRowDescription();
    void FillRow(int32_t row);
    void CheckReadReleased(int16_t selector) const;
    void CheckWriteReleased() const;
    bool FailNow(Failing what);

    tgahost::ParamBlock block_;
    alignas(8) uint8_t bufferSuite_[tgahost::buffer_suite::kSize] = {};
    alignas(8) uint8_t handleSuite_[tgahost::handle_suite::kSize] = {};
    alignas(8) uint8_t basicSuite_[tgahost::basic_suite::kSize] = {};
    intptr_t dataSlot_ = 0;
    void** globals_ = nullptr;
    int file_ = -1;
    const Picture* picture_ = nullptr;
    Operation operation_ = Operation::kOther;
    int16_t selector_ = 0;
    std::map<void*, Buffer> buffers_;  // by buffer ID
    std::map<void**, Handle> handles_;
    Failing failing_ = Failing::kNothing;
    uint32_t failAt_ = 0;
    uint32_t calls_[6] = {};
    bool injectedHappened_ = false;
    Delivered read_;
    int32_t writeChannels_ = 0;  // bytes of a pixel the save asked for; 0 before write start
    int32_t rowsRequested_ = 0;
    int32_t lastRowRequested_ = 0;
    int32_t lastProgress_ = 0;
};

}  // namespace fuzzhost
