// The plug-in module as the tests load it: once per test program, by the path of the build.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "tgahost/kit/Host.h"

namespace tgatest {

inline tgahost::Plugin& LoadedPlugin() {
    static tgahost::Plugin plugin(TGA_PLUGIN_PATH);
    return plugin;
}

// Result codes as the host sees them; the tests do not take them from the plug-in's headers.
inline constexpr int16_t kErrReadData = -19;
inline constexpr int16_t kErrIo = -36;
inline constexpr int16_t kErrEof = -39;
inline constexpr int16_t kErrMemFull = -108;
inline constexpr int16_t kErrNilHandle = -109;
inline constexpr int16_t kErrUserCanceled = -128;
inline constexpr int16_t kErrBadParameters = -30500;
inline constexpr int16_t kErrCannotRead = -30501;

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
