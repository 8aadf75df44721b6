// The reader's fuzz host: the smallest host that can drive a read through FilterMain, and one
// that trusts nothing. It lays out the parameter block by byte offsets (the kit's table), serves
// the file from memory, hands out exactly sized handles and buffers and stops the process on
// anything a host could see go wrong: a block far larger than the file can hold, a handle or
// buffer that is not its own, a procedure that a read must not call, progress out of range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fuzz/HostChecks.h"
#include "tgahost/kit/ParamBlock.h"
#include "tgahost/kit/Suites.h"

namespace tgafuzz {

// Stops the process with a message: a fault of the plug-in as the host sees it.
using fuzzcheck::Fault;

// How the host behaves for one input. Inputs without a setup trailer get the defaults.
struct HostSetup {
    uint16_t acceptedModes = 0x000E;  // grey scale, indexed and RGB colour
    enum class Options : uint8_t { kNone, kCurrent, kOld, kOtherSize } options = Options::kNone;
    uint8_t otherSize = 0;        // size of the options handle of kOtherSize
    bool sizeEntry = true;        // the handle suite has its size entry
    bool movableHandles = false;  // handle data come from the system's movable memory
    bool readTwice = true;        // the same file read again by the same instance
    uint8_t failAllocateAt = 0;   // the n-th buffer allocation fails (0: none)
    uint8_t failNewHandleAt = 0;  // the n-th newHandle returns null
    uint8_t failLockAt = 0;       // the n-th lock returns null
    uint8_t abortAt = 0;          // the n-th abort test answers "stop"
    uint8_t recordBytes[3] = {};  // optionsChosen, bitsPerPixel, rleCompression of a given record
};

// The setup trailer: the last bytes of an input, when they end with the marker, are the host's
// setup and not part of the file.
inline constexpr char kSetupMarker[4] = {'F', 'z', 'H', 's'};
inline constexpr size_t kSetupBytes = 11;
inline constexpr size_t kTrailerBytes = kSetupBytes + sizeof kSetupMarker;

// A host's own failure code for a buffer it cannot give; the plug-in must pass it on unchanged.
inline constexpr int16_t kHostAllocateFailure = -4242;

// Splits an input into the file and the setup.
HostSetup SetupOf(const uint8_t* data, size_t* size);

// What a host sees go by during one call.
struct CallEvents {
    bool allocateFailed = false;  // an injected allocation failure was answered
    bool newHandleFailed = false;
    bool lockFailed = false;
    bool aborted = false;  // the abort test answered "stop"
};

class ReadHost {
  public:
    ReadHost(const HostSetup& setup, const uint8_t* file, size_t fileSize);
    ~ReadHost();
    ReadHost(const ReadHost&) = delete;
    ReadHost& operator=(const ReadHost&) = delete;

    tgahost::ParamBlock& block() { return block_; }
    uint32_t fileSize() const { return fileSize_; }
    const HostSetup& setup() const { return setup_; }

    // Calls FilterMain once on the instance; returns its result slot. `events` tells what the
    // host saw during the call.
    int16_t Call(int16_t selector, CallEvents* events);

    // Failures are injected only while this is set: during the first read.
    bool injecting = true;
    // New buffers are filled with this byte, so that rows the plug-in leaves unwritten differ
    // from one read to the next.
    uint8_t freshFill = 0xA5;

    // The live buffer that holds [address, address + bytes), or false.
    bool InsideBuffer(const uint8_t* address, size_t bytes) const;
    // The size of a live handle; Fault when the handle is not one of the host's.
    size_t SizeOfHandle(void** handle, const char* what) const;
    bool IsLiveHandle(void** handle) const { return handles_.count(handle) != 0; }
    size_t liveBuffers() const { return buffers_.size(); }
    // A newHandle was refused on purpose since the host began.
    bool newHandleRefused() const { return newHandleRefused_; }
    // Handles alive other than the instance's own block and the record's options handle.
    size_t strayHandles() const;

    // Progress must run from 1 to rows within one read.
    void StartRead() { lastProgress_ = 0; }

  private:
    struct Buffer {
        uint8_t* data;
        size_t size;
    };
    struct Handle {
        size_t size;
        void* movable;  // the movable block when the data come from one
    };
    friend struct Procedures;

    void** NewHandle(int32_t size);
    void DisposeHandle(void** handle);
    void** MakeHandle(size_t size);
    void InstallOptionsHandle();
    struct FileFacts {
        int64_t pixelRoom = 0;  // bytes of the file after the header, image ID and colour map
        bool runLength = false;
        int64_t rowBytes = 0;  // of one row in the file
    };
    static FileFacts FactsOf(const uint8_t* file, size_t size);
    void CheckBufferSize(int64_t size) const;

    HostSetup setup_;
    uint32_t fileSize_;
    FileFacts file_;
    int descriptor_ = -1;
    tgahost::ParamBlock block_;
    alignas(8) uint8_t bufferSuite_[tgahost::buffer_suite::kSize] = {};
    alignas(8) uint8_t handleSuite_[tgahost::handle_suite::kSize] = {};
    alignas(8) uint8_t basicSuite_[tgahost::basic_suite::kSize] = {};
    intptr_t dataSlot_ = 0;
    void** globals_ = nullptr;
    bool expectingBlock_ = false;      // the call's first newHandle is the instance's block
    std::map<void*, Buffer> buffers_;  // by buffer ID
    std::map<void**, Handle> handles_;
    int allocateCalls_ = 0;
    int allocationsInCall_ = 0;
    int newHandleCalls_ = 0;
    bool newHandleRefused_ = false;
    int lockCalls_ = 0;
    int abortCalls_ = 0;
    int32_t lastProgress_ = 0;
    CallEvents* events_ = nullptr;
};

}  // namespace tgafuzz
