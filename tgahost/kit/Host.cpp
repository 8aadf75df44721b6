/*
 * Loads a file-format plug-in and plays the host application for it. Plugin opens the module,
 * checks its property list and resolves the entry point named there; Host fills a raw parameter
 * block and suite tables with pointers to the plain functions in Trampolines. Host::Call makes its
 * host active on the thread and enters the plug-in, whose calls back reach that host's handles,
 * buffers and hooks. Allocations are counted and a chosen one can be made to fail, while disposing
 * of, locking or freeing something unknown is recorded as a violation instead of stopping the run.
 */
#include "tgahost/kit/Host.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/os/ModuleResources.h"
#include "platform/os/MovableMemory.h"
#include "tgahost/kit/Module.h"
#include "tgahost/kit/ResultCodes.h"

namespace tgahost {

namespace {

// One for each thread: a program may drive hosts on several threads, each its own calls.
thread_local Host* activeHost = nullptr;

// Handle data start out as garbage, as a real host's do: nothing may rely on zeroed memory.
constexpr uint8_t kFreshFill = 0xA5;
// A host's buffer memory is not unlimited; larger requests fail as a host's would.
constexpr int64_t kLargestBuffer = int64_t(1) << 30;

}  // namespace

// The property list is read first because it gives the entry point's name. A constructor that
// throws gets no destructor call, so each failure after the module is open closes it here.
Plugin::Plugin(const std::string& path) : path_(path) {
    std::string error;
    module_ = os::OpenModule(path, &error);
    if (module_ == nullptr) throw std::runtime_error("cannot load plug-in: " + error);
    try {
        ReadDescription();
    } catch (...) {
        os::CloseModule(module_);
        throw;
    }
    entry_ = reinterpret_cast<FilterMainProc>(os::FindSymbol(module_, entryName_.c_str()));
    if (entry_ == nullptr) {
        os::CloseModule(module_);
        throw std::runtime_error("plug-in " + path + " has no entry point " + entryName_ +
                                 ", which its property list names");
    }
}

// Each check that fails throws through `refuse`, so the lines after a check may rely on it: `kind`
// and `entry` are not null where their data are read.
void Plugin::ReadDescription() {
    auto refuse = [this](const std::string& why) {
        throw std::runtime_error("plug-in " + path_ + " refused: " + why);
    };
    instance_ = os::ModuleInstance(module_);
    platform::os::ResourceBytes found;
    if (!platform::os::FindModuleResource(instance_, kPropertyListType, kPropertyListName,
                                          platform::os::kAnyLanguage, &found)) {
        refuse("it carries no property list (resource PIPL 16000)");
    }
    std::string error;
    if (!DecodePropertyList(found.data, found.size, &properties_, &error)) {
        refuse("its property list is malformed: " + error);
    }
    if (properties_.leadingWord != 1 || properties_.version != 0) {
        refuse("its property list is of an unknown form (leading word " +
               std::to_string(properties_.leadingWord) + ", version " +
               std::to_string(properties_.version) + ")");
    }
    const Property* kind = properties_.Find(Code("kind"));
    if (kind == nullptr || kind->data.size() != 4) refuse("its property list gives no kind");
    uint32_t kindCode;
    std::memcpy(&kindCode, kind->data.data(), 4);
    if (kindCode != kFormatPluginKind) {
        refuse("it is of kind '" + CodeText(kindCode) + "', not a file-format plug-in ('" +
               CodeText(kFormatPluginKind) + "')");
    }
    const Property* entry = properties_.Find(Code("8664"));
    if (entry == nullptr) refuse("its property list names no entry point for 64-bit x86 code");
    // The name must end in a zero within the property's data and hold at least one character;
    // bytes after the first zero are ignored.
    auto end = std::find(entry->data.begin(), entry->data.end(), uint8_t(0));
    if (end == entry->data.end() || end == entry->data.begin()) {
        refuse("the entry point in its property list ('8664') is not a zero-terminated name");
    }
    entryName_.assign(entry->data.begin(), end);
    const Property* reads = properties_.Find(Code("RdEx"));
    if (reads == nullptr || !ExtensionsOf(*reads, &readExtensions_)) {
        refuse("its property list gives no valid list of extensions read ('RdEx')");
    }
    const Property* writes = properties_.Find(Code("WrEx"));
    if (writes == nullptr || !ExtensionsOf(*writes, &writeExtensions_)) {
        refuse("its property list gives no valid list of extensions written ('WrEx')");
    }
}

Plugin::~Plugin() {
    os::CloseModule(module_);
}

// The handle given out is the address of `master`, so the plug-in reaches the data through two
// pointers. The record must stay where it was allocated: handles_ takes over the unique_ptr, and
// the record itself does not move.
struct Host::HandleRecord {
    void* master;  // the master pointer that the handle points to
    int32_t size;
    platform::os::MovableBlock block;  // when the data are movable memory
    std::unique_ptr<uint8_t[]> data;   // otherwise
};

// The id given to the plug-in is this record's own address under another type, used here as the
// key to look up in buffers_.
struct Host::BufferRecord {
    std::unique_ptr<uint8_t[]> data;
    int64_t size;
};

// The entries of the suites and the record's procedures: plain functions, which find their
// host through Host::active().
struct Trampolines {
    static void** NewHandle(int32_t size) { return Host::active()->NewHandle(size); }
    static void DisposeHandle(void** handle) { Host::active()->DisposeHandle(handle); }
    static int32_t HandleSize(void** handle) { return Host::active()->HandleSize(handle); }

    static int16_t Allocate(int64_t size, tga::HostBufferRecord** id) {
        Host* host = Host::active();
        ++host->allocateCalls;
        // A countdown: set to 3, it lets two calls pass, fails the third and stays at 0, which
        // switches it off. A call made to fail is still counted in allocateCalls.
        if (host->failAllocateAt_ > 0 && --host->failAllocateAt_ == 0) {
            return host->failAllocateCode_;
        }
        if (size < 0 || size > kLargestBuffer) return kErrMemFull;
        auto record = std::make_unique<Host::BufferRecord>();
        // An empty buffer still gets one byte of storage; the fill and the recorded size keep to
        // the size asked for.
        record->data = std::make_unique<uint8_t[]>(size_t(size == 0 ? 1 : size));
        std::memset(record->data.get(), kFreshFill, size_t(size));
        record->size = size;
        *id = reinterpret_cast<tga::HostBufferRecord*>(record.get());
        host->buffers_.emplace(record.get(), std::move(record));
        return 0;
    }
    // Hands out the data address without keeping any lock state: locking twice gives the same
    // address, and Free does not ask whether a buffer is locked.
    static void* Lock(tga::HostBufferRecord* id, uint8_t) {
        Host* host = Host::active();
        ++host->lockCalls;
        auto found = host->buffers_.find(id);
        if (found == host->buffers_.end()) {
            host->violations_.push_back("lock of an unknown buffer");
            return nullptr;
        }
        return found->second->data.get();
    }
    static void Free(tga::HostBufferRecord* id) {
        Host* host = Host::active();
        ++host->freeCalls;
        if (host->buffers_.erase(id) == 0) host->violations_.push_back("free of an unknown buffer");
    }
    template <int Slot>
    static void Unused() {
        Host::active()->violations_.push_back("buffer suite slot " + std::to_string(Slot) +
                                              " was called");
    }

    static int32_t ObtainSuite(const char* name, int32_t version, const void** suite) {
        return Host::active()->obtainSuite(name, version, suite);
    }
    static int32_t RelinquishSuite(const char* name, int32_t version) {
        Host::active()->relinquishSuite(name, version);
        return 0;
    }

    static uint8_t TestAbort() { return Host::active()->testAbort() ? 1 : 0; }
    static void ShowProgress(int32_t done, int32_t total) {
        Host::active()->showProgress(done, total);
    }
    static int16_t RequestArea() { return Host::active()->requestArea(); }
    static void HostCallback(int32_t request, uint64_t* value) {
        Host::active()->hostCallback(request, value);
    }
};

Host* Host::active() {
    return activeHost;
}

// The suites are byte arrays filled by offset, and block_ keeps the addresses of those arrays
// inside this object, so they hold only while it lives and stays in place.
Host::Host(FilterMainProc entry, BufferSuiteShape buffers, HandleSuiteShape handles)
    : entry_(entry), handleShape_(handles) {
    activeHost = this;

    uint8_t* b = bufferSuite_.data();
    std::memcpy(b + buffer_suite::kVersion, &buffers.version, 2);
    std::memcpy(b + buffer_suite::kProcCount, &buffers.procCount, 2);
    const void* slots[buffer_suite::kSlots] = {
        reinterpret_cast<const void*>(&Trampolines::Unused<0>),
        reinterpret_cast<const void*>(&Trampolines::Lock),
        reinterpret_cast<const void*>(&Trampolines::Unused<2>),
        reinterpret_cast<const void*>(&Trampolines::Free),
        reinterpret_cast<const void*>(&Trampolines::Unused<4>),
        reinterpret_cast<const void*>(&Trampolines::Unused<5>),
        reinterpret_cast<const void*>(&Trampolines::Allocate),
        reinterpret_cast<const void*>(&Trampolines::Unused<7>),
    };
    // nullSlot leaves one entry empty: 3 clears Free, and a value outside the slots, such as -1,
    // clears none.
    for (uint32_t slot = 0; slot < buffer_suite::kSlots; ++slot) {
        PutPointer(b, buffer_suite::SlotOffset(slot),
                   int(slot) == buffers.nullSlot ? nullptr : slots[slot]);
    }

    uint8_t* h = handleSuite_.data();
    PutPointer(h, handle_suite::kNewHandle, reinterpret_cast<const void*>(&Trampolines::NewHandle));
    PutPointer(h, handle_suite::kDisposeHandle,
               reinterpret_cast<const void*>(&Trampolines::DisposeHandle));
    PutPointer(
        h, handle_suite::kHandleSize,
        handles.sizeEntry ? reinterpret_cast<const void*>(&Trampolines::HandleSize) : nullptr);

    PutPointer(basicSuite_.data(), basic_suite::kObtainSuite,
               reinterpret_cast<const void*>(&Trampolines::ObtainSuite));
    PutPointer(basicSuite_.data(), basic_suite::kRelinquishSuite,
               reinterpret_cast<const void*>(&Trampolines::RelinquishSuite));

    block_.SetPointer(field::bufferSuite, bufferSuite_.data());
    block_.SetPointer(field::handleSuite, handleSuite_.data());
    block_.SetPointer(field::basicSuite, basicSuite_.data());
    block_.Set(field::acceptedModes, 0b1110);  // grey scale, indexed and RGB colour
    InstallProcedures();
}

// Another host may have become active on this thread since; its pointer is left alone.
Host::~Host() {
    if (activeHost == this) activeHost = nullptr;
}

// Writes a null pointer for a hook that is empty at this moment. The constructor runs this once,
// so a hook set or cleared later needs another call to reach block_.
void Host::InstallProcedures() {
    auto put = [this](Field f, bool present, const void* proc) {
        block_.SetPointer(f, present ? proc : nullptr);
    };
    put(field::testAbort, bool(testAbort), reinterpret_cast<const void*>(&Trampolines::TestAbort));
    put(field::showProgress, bool(showProgress),
        reinterpret_cast<const void*>(&Trampolines::ShowProgress));
    put(field::requestArea, bool(requestArea),
        reinterpret_cast<const void*>(&Trampolines::RequestArea));
    put(field::hostCallback, bool(hostCallback),
        reinterpret_cast<const void*>(&Trampolines::HostCallback));
}

// The host is made active before each entry, so several hosts can take turns on one thread. The
// plug-in answers through resultSlot, and dataSlot keeps its value from one call to the next in
// the same Instance.
int16_t Host::Call(Instance& instance, int16_t selector) {
    activeHost = this;
    entry_(selector, reinterpret_cast<tga::HostFormatRecord*>(block_.data()), &instance.dataSlot,
           &instance.resultSlot);
    return instance.resultSlot;
}

// Stops at the first result that is not zero and returns it: if the second of three selectors
// gives -1, the third is not sent. An empty list gives 0.
int16_t Host::Run(Instance& instance, std::initializer_list<int16_t> selectors) {
    int16_t result = 0;
    for (int16_t selector : selectors) {
        result = Call(instance, selector);
        if (result != 0) break;
    }
    return result;
}

// The slot is cleared so that a second Release does nothing rather than dispose of the same handle
// again.
void Host::Release(Instance& instance) {
    if (instance.dataSlot != 0) DisposeHandle(reinterpret_cast<void**>(instance.dataSlot));
    instance.dataSlot = 0;
}

// Where the suite has no size entry, the data are movable memory instead of an array.
// failNewHandleAt_ counts down as failAllocateAt_ does, and a refused request gives null.
void** Host::NewHandle(int32_t size) {
    ++newHandleCalls;
    if (failNewHandleAt_ > 0 && --failNewHandleAt_ == 0) return nullptr;
    if (size < 0 || int64_t(size) > kLargestBuffer) return nullptr;
    auto record = std::make_unique<HandleRecord>();
    record->size = size;
    if (handleShape_.sizeEntry) {
        record->data = std::make_unique<uint8_t[]>(size_t(size == 0 ? 1 : size));
        record->master = record->data.get();
    } else {
        record->block = platform::os::MovableAlloc(size_t(size));
        if (record->block == nullptr) return nullptr;
        record->master = platform::os::MovableData(record->block);
    }
    std::memset(record->master, kFreshFill, size_t(size));
    void** handle = &record->master;
    handles_.emplace(handle, std::move(record));
    return handle;
}

void Host::DisposeHandle(void** handle) {
    auto found = handles_.find(handle);
    if (found == handles_.end()) {
        violations_.push_back("dispose of an unknown handle");
        return;
    }
    // Erasing the record frees an array through `data`, but movable memory has to be freed by
    // hand, and first, while the record still holds `block`.
    if (found->second->block != nullptr) platform::os::MovableFree(found->second->block);
    handles_.erase(found);
}

// 0 stands both for an unknown handle and for one of size 0, and no violation is recorded.
int32_t Host::HandleSize(void** handle) const {
    auto found = handles_.find(handle);
    return found == handles_.end() ? 0 : found->second->size;
}

}  // namespace tgahost
