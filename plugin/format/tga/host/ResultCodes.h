// The result codes that every operation of the plug-in reports: signed 16-bit, 0 on success.
#pragma once

#include <cstdint>

namespace tga {

inline constexpr int16_t kNoErr = 0;
inline constexpr int16_t kErrReadData = -19;          // the pixel data ran out inside a row
inline constexpr int16_t kErrIo = -36;                // a size, seek, read or write call failed
inline constexpr int16_t kErrEof = -39;               // a read returned fewer bytes than asked
inline constexpr int16_t kErrMemFull = -108;          // the host gave no memory
inline constexpr int16_t kErrNilHandle = -109;        // a handle's memory was not found
inline constexpr int16_t kErrUserCanceled = -128;     // abort test fired, or dialog not confirmed
inline constexpr int16_t kErrBadParameters = -30500;  // unknown selector, mode or image
inline constexpr int16_t kErrCannotRead = -30501;     // not a readable TGA file

}  // namespace tga
