// Our host as a library: it loads the plug-in, lays out the parameter block, serves the
// suites and procedures, counts every handle and buffer it hands out, and drives selectors on
// one instance at a time.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tgahost/kit/ParamBlock.h"
#include "tgahost/kit/PropertyList.h"
#include "tgahost/kit/Suites.h"

// The plug-in's names of the parameter block and of a buffer ID, known here by name only: the
// kit lays out the block by byte offsets and never sees the plug-in's structures, yet the entry
// point and the buffer suite's entries are called through pointers of their own types.
namespace tga {
struct HostFormatRecord;
struct HostBufferRecord;
}  // namespace tga

namespace tgahost {

using FilterMainProc = int (*)(int16_t selector, tga::HostFormatRecord* record, intptr_t* dataSlot,
                               int16_t* resultSlot);

// A loaded plug-in module and its entry point. As the real host does, it reads the module's
// property list before anything else and takes the entry point's name from it.
class Plugin {
  public:
    // Throws std::runtime_error with a message for the person when the module cannot be loaded,
    // its property list is missing or does not describe a file-format plug-in, or the entry
    // point it names is missing.
    explicit Plugin(const std::string& path);
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    FilterMainProc entry() const { return entry_; }
    const std::string& path() const { return path_; }
    // The module's instance handle, through which its resources are found.
    const void* instance() const { return instance_; }
    const PropertyList& properties() const { return properties_; }
    const std::string& entryName() const { return entryName_; }
    const std::vector<std::string>& readExtensions() const { return readExtensions_; }
    const std::vector<std::string>& writeExtensions() const { return writeExtensions_; }

  private:
    void ReadDescription();

    std::string path_;
    void* module_ = nullptr;
    const void* instance_ = nullptr;
    FilterMainProc entry_ = nullptr;
    PropertyList properties_;
    std::string entryName_;
    std::vector<std::string> readExtensions_;
    std::vector<std::string> writeExtensions_;
};

// The property list's resource: type PIPL, ID 16000.
inline constexpr char16_t kPropertyListType[] = u"PIPL";
inline constexpr char16_t kPropertyListName[] = u"#16000";

// The host's state of one plug-in instance: the slot for its data and the slot for its result.
struct Instance {
    intptr_t dataSlot = 0;
    int16_t resultSlot = 0;
};

// How the host builds its buffer suite; the defaults give a usable one.
struct BufferSuiteShape {
    uint16_t version = buffer_suite::kUsableVersion;
    uint16_t procCount = buffer_suite::kUsableProcCount;
    int nullSlot = -1;  // 0 to 7: that slot is left null
};

// How the host builds its handle suite.
struct HandleSuiteShape {
    bool sizeEntry = true;  // without it, handle data come from the system's movable memory
};

class Host {
  public:
    explicit Host(FilterMainProc entry, BufferSuiteShape buffers = {},
                  HandleSuiteShape handles = {});
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    ParamBlock& block() { return block_; }
    const ParamBlock& block() const { return block_; }

    // Calls FilterMain once and returns what it left in the instance's result slot.
    int16_t Call(Instance& instance, int16_t selector);
    // Calls each selector in turn until one reports a failure; returns the last result.
    int16_t Run(Instance& instance, std::initializer_list<int16_t> selectors);
    // Disposes of the instance's data handle, as a host does when it drops the instance.
    void Release(Instance& instance);

    // Handles, as the handle suite makes them, for tests and for options records.
    void** NewHandle(int32_t size);
    void DisposeHandle(void** handle);
    int32_t HandleSize(void** handle) const;
    size_t liveHandles() const { return handles_.size(); }
    size_t liveBuffers() const { return buffers_.size(); }
    // Calls of suite entries that must never be called, and frees of unknown handles or buffers.
    const std::vector<std::string>& violations() const { return violations_; }

    // Failure injection: the n-th next newHandle call (1 = the next) returns null.
    void FailNewHandleAt(int n) { failNewHandleAt_ = n; }
    // The n-th next buffer allocation fails with `code`.
    void FailAllocateAt(int n, int16_t code) {
        failAllocateAt_ = n;
        failAllocateCode_ = code;
    }

    // The host's procedures; null leaves the record's entry null.
    std::function<bool()> testAbort = [] { return false; };
    std::function<void(int32_t, int32_t)> showProgress;
    std::function<int16_t()> requestArea = [] { return int16_t(0); };
    std::function<void(int32_t, uint64_t*)> hostCallback;
    // The basic suite's entries: named suites that the host offers. By default it has none.
    std::function<int32_t(const char* name, int32_t version, const void** suite)> obtainSuite =
        [](const char*, int32_t, const void** suite) {
            *suite = nullptr;
            return int32_t(-1);
        };
    std::function<void(const char* name, int32_t version)> relinquishSuite = [](const char*,
                                                                                int32_t) {};
    // Puts the procedure entries into the record: the host's trampolines, or null where the
    // matching function above is empty.
    void InstallProcedures();

    // Counts of suite calls, for tests that check what was asked.
    int newHandleCalls = 0;
    int allocateCalls = 0;
    int lockCalls = 0;
    int freeCalls = 0;

    // The suites' own bytes, laid out by offset.
    uint8_t* bufferSuiteBytes() { return bufferSuite_.data(); }
    uint8_t* handleSuiteBytes() { return handleSuite_.data(); }

    static Host* active();  // the host whose call is under way

  private:
    struct HandleRecord;
    struct BufferRecord;
    friend struct Trampolines;

    FilterMainProc entry_;
    HandleSuiteShape handleShape_;
    ParamBlock block_;
    alignas(8) std::array<uint8_t, buffer_suite::kSize> bufferSuite_{};
    alignas(8) std::array<uint8_t, handle_suite::kSize> handleSuite_{};
    alignas(8) std::array<uint8_t, basic_suite::kSize> basicSuite_{};
    std::map<void**, std::unique_ptr<HandleRecord>> handles_;
    std::map<void*, std::unique_ptr<BufferRecord>> buffers_;
    std::vector<std::string> violations_;
    int failNewHandleAt_ = 0;
    int failAllocateAt_ = 0;
    int16_t failAllocateCode_ = 0;
};

}  // namespace tgahost
