// The plug-in module as the tests load it: once per test program, by the path of the build.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "tgahost/kit/Host.h"
#include "tgahost/kit/ResultCodes.h"

namespace tgatest {

inline tgahost::Plugin& LoadedPlugin() {
    static tgahost::Plugin plugin(TGA_PLUGIN_PATH);
    return plugin;
}

// Result codes as the host sees them; the tests do not take them from the plug-in's headers.
using tgahost::kErrBadParameters;
using tgahost::kErrCannotRead;
using tgahost::kErrEof;
using tgahost::kErrIo;
using tgahost::kErrMemFull;
using tgahost::kErrNilHandle;
using tgahost::kErrReadData;
using tgahost::kErrUserCanceled;

// Drops the instance and its document's options handle, as a host closes a document, and
// requires that the plug-in left nothing it asked for and called nothing it must not.
inline void ExpectNothingLeft(tgahost::Host& host, tgahost::Instance& instance) {
    host.Release(instance);
    if (auto options = host.block().GetPointer<void*>(tgahost::field::optionsHandle)) {
        host.DisposeHandle(options);
    }
    EXPECT_EQ(host.liveHandles(), 0u);
    EXPECT_EQ(host.liveBuffers(), 0u);
    EXPECT_TRUE(host.violations().empty());
}

// A handle's data as bytes.
inline std::vector<uint8_t> HandleBytes(tgahost::Host& host, void** handle) {
    auto* data = static_cast<const uint8_t*>(*handle);
    return std::vector<uint8_t>(data, data + host.HandleSize(handle));
}

inline void** HandleWith(tgahost::Host& host, const std::vector<uint8_t>& bytes) {
    void** handle = host.NewHandle(int32_t(bytes.size()));
    std::memcpy(*handle, bytes.data(), bytes.size());
    return handle;
}

}  // namespace tgatest
