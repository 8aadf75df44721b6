#include <cstring>

#include "plugin/format/tga/host/ResultCodes.h"
#include "plugin/format/tga/read/ReadSteps.h"
#include "plugin/format/tga/read/TgaLayout.h"

namespace tga {
namespace {

constexpr uint32_t kWide = 16;  // bytes of one fixed-width copy

// Packet headers and run values are a few bytes each; most come straight out of the buffer.
inline bool Take(TargaGlobals* globals, uint8_t* destination, uint32_t count) {
    if (globals->bufSize - globals->bufPos >= count && globals->bufPos <= globals->bufSize) {
        std::memcpy(destination, globals->readBuf + globals->bufPos, count);
        globals->bufPos += count;
        return true;
    }
    return TakePixelBytes(globals, destination, count);
}

// Bytes of the last fill still to be handed out.
inline uint32_t Buffered(const TargaGlobals* globals) {
    return globals->bufPos <= globals->bufSize ? globals->bufSize - globals->bufPos : 0;
}

// Writes the first copy of the value, then doubles what is written until the run is complete.
void ExpandRun(uint8_t* run, uint32_t valueBytes, uint32_t runBytes) {
    uint32_t written = valueBytes;
    while (written < runBytes) {
        uint32_t piece = written < runBytes - written ? written : runBytes - written;
        std::memcpy(run + written, run, piece);
        written += piece;
    }
}

// A pixel value as a number, loaded with one access of four bytes where `four` bytes may be read
// (a narrower load, or a value just stored byte by byte, would make the next wide load wait).
template <uint32_t B>
inline uint32_t LoadValue(const uint8_t* p) {
    if constexpr (B == 1) {
        return p[0];
    } else if constexpr (B == 2) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    } else {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return B == 3 ? v & 0xFFFFFF : v;
    }
}

// Sixteen bytes of a run of one pixel value: the value repeated from its first byte on.
template <uint32_t B>
inline void RunPattern(uint32_t v, uint8_t (&pattern)[kWide]) {
    uint64_t low, high;
    if constexpr (B == 3) {
        // Byte 8 of the pattern is the value's third byte.
        const uint32_t turned = v >> 16 | (v << 8 & 0xFFFFFF);
        low = v * 0x0001000001000001ull;
        high = turned * 0x0001000001000001ull;
    } else {
        constexpr uint64_t kSpread = B == 1   ? 0x0101010101010101ull
                                     : B == 2 ? 0x0001000100010001ull
                                              : 0x0000000100000001ull;
        low = high = v * kSpread;
    }
    std::memcpy(pattern, &low, 8);
    std::memcpy(pattern + 8, &high, 8);
}

// Fills `bytes` bytes with the run; `room` bytes from `to` may be written. Stores of 16 bytes
// step by whole pixels, so each begins with the value's first byte; what the last one writes
// past the run is rewritten by the packets after it.
template <uint32_t B>
void FillRun(uint8_t* to, const uint8_t* value, uint32_t bytes, uint32_t room) {
    constexpr uint32_t kStep = kWide - kWide % B;
    if (room < bytes + kWide) {
        std::memcpy(to, value, B);
        ExpandRun(to, B, bytes);
        return;
    }
    uint8_t pattern[kWide];
    RunPattern<B>(LoadValue<B>(value), pattern);
    for (uint32_t at = 0; at < bytes; at += kStep)
        std::memcpy(to + at, pattern, kWide);
}

// A raw packet's bytes, in 16-byte copies when both the buffer and the row have room for what
// the last copy takes beyond them.
inline bool TakeRaw(TargaGlobals* globals, uint8_t* to, uint32_t bytes, uint32_t room) {
    if (room < bytes + kWide || Buffered(globals) < bytes + kWide) {
        return Take(globals, to, bytes);
    }
    const uint8_t* from = globals->readBuf + globals->bufPos;
    for (uint32_t at = 0; at < bytes; at += kWide)
        std::memcpy(to + at, from + at, kWide);
    globals->bufPos += bytes;
    return true;
}

// A run inside the row, with 64 bytes of room beyond it. A run of at most four 3-byte pixels,
// the common one, is four stores of the value loaded as four bytes, whose fourth is rewritten
// by the store after it or by the packets after the run; longer runs, and runs of other pixels,
// are stores of 16 bytes of their pattern.
template <uint32_t B>
inline void StoreRun(uint8_t* to, const uint8_t* value, uint32_t bytes) {
    uint32_t at = 0;
    if constexpr (B == 3) {
        uint32_t v;
        std::memcpy(&v, value, 4);
        for (; at < 4 * B; at += B)
            std::memcpy(to + at, &v, 4);
        if (bytes <= at) return;
    }
    uint8_t pattern[kWide];
    RunPattern<B>(LoadValue<B>(value), pattern);
    constexpr uint32_t kStep = kWide - kWide % B;
    for (; at < bytes; at += kStep)
        std::memcpy(to + at, pattern, kWide);
}

// While the read buffer holds a whole packet of the largest size (input left) and the row has
// room for the packet and for what a wide copy writes beyond it (output left), packets are
// decoded with the buffer and row positions held in locals, in fixed-width copies. Stops at the
// first packet that does not fit; returns the row offset reached.
template <uint32_t B>
uint32_t DecodeInsideRow(TargaGlobals* globals, uint8_t* row, uint32_t start) {
    constexpr uint32_t kLongestPacket = 1 + kTgaPacketPixels * B;
    constexpr uint32_t kRoom = 4 * kWide;  // a row must keep this beyond the packet
    const uint32_t buffered = Buffered(globals);
    const uint32_t rowBytes = globals->fileRowBytes;
    if (buffered < kLongestPacket + kRoom || rowBytes - start < kRoom) return start;
    const uint8_t* in = globals->readBuf + globals->bufPos;
    const uint8_t* const inLast = in + (buffered - kLongestPacket - kRoom);
    const size_t atLast = rowBytes - kRoom;  // the furthest a packet may end
    size_t at = start;
    // Each kind of packet works out its own length, so that the next header's place hangs on
    // as few steps as possible after the load of this one.
    while (in <= inLast) {
        const size_t header = in[0];
        if (header & kTgaRunPacket) {
            const size_t bytes = (header - kTgaRunPacket) * B + B;
            if (at + bytes > atLast) break;
            StoreRun<B>(row + at, in + 1, uint32_t(bytes));
            in += 1 + B;
            at += bytes;
        } else {
            const size_t bytes = header * B + B;
            if (at + bytes > atLast) break;
            // Most raw packets of a photograph are a few pixels: they are copied in blocks of
            // 64 bytes, so that all but the longest take one block, whatever their length.
            uint8_t* const out = row + at;
            size_t done = 0;
            do {
                for (size_t k = 0; k < kRoom; k += kWide)
                    std::memcpy(out + done + k, in + 1 + done + k, kWide);
                done += kRoom;
            } while (done < bytes);
            in += 1 + bytes;
            at += bytes;
        }
    }
    globals->bufPos = uint32_t(in - globals->readBuf);
    return uint32_t(at);
}

// Packets are decoded straight into the file row's place in the host row while they lie inside
// it; the part of a packet beyond the row's end goes to the carry buffer, which the next row
// starts with. A packet is only begun while less than a row is decoded, so the carry buffer
// holds at most 127 pixels. On a failure the row is incomplete and nothing is carried.
template <uint32_t B>
bool DecodePackets(TargaGlobals* globals, uint8_t* row, uint32_t at) {
    const uint32_t rowBytes = globals->fileRowBytes;
    while (at < rowBytes) {
        at = DecodeInsideRow<B>(globals, row, at);
        if (at >= rowBytes) break;
        uint8_t header;
        if (!Take(globals, &header, 1)) return false;
        const uint32_t packetBytes = ((header & kTgaPacketCount) + 1u) * B;
        const uint32_t room = rowBytes - at;
        const uint32_t inRow = packetBytes < room ? packetBytes : room;
        const uint32_t beyond = packetBytes - inRow;
        if (beyond > uint32_t(globals->carrySize)) {
            globals->result = kErrCannotRead;
            return false;
        }
        if (header & kTgaRunPacket) {
            uint8_t value[4] = {};
            if (!Take(globals, value, B)) return false;
            FillRun<B>(row + at, value, inRow, room);
            if (beyond > 0) {
                std::memcpy(globals->carryBuf, value, B);
                ExpandRun(globals->carryBuf, B, beyond);
            }
        } else {
            if (!TakeRaw(globals, row + at, inRow, room)) return false;
            if (beyond > 0 && !Take(globals, globals->carryBuf, beyond)) return false;
        }
        globals->carryCount = int32_t(beyond);
        at += inRow;
    }
    return true;
}

}  // namespace

void DecodeRleRow(TargaGlobals* globals, const PixelKind& kind, uint8_t* hostRow) {
    const uint32_t rowBytes = globals->fileRowBytes;
    const uint32_t carried = uint32_t(globals->carryCount);

    // A narrow row may be filled from the carried bytes alone, with bytes left for the next.
    if (carried >= rowBytes) {
        ConvertRow(globals, kind, globals->carryBuf, hostRow);
        const uint32_t leftover = carried - rowBytes;
        std::memmove(globals->carryBuf, globals->carryBuf + rowBytes, leftover);
        globals->carryCount = int32_t(leftover);
        return;
    }

    // The file row lies at the end of the host row, where the conversion expects it; for
    // pixels the host takes as they are stored, that is the host row itself.
    uint8_t* row = hostRow + (HostRowBytes(kind, rowBytes) - rowBytes);
    if (carried > 0) std::memcpy(row, globals->carryBuf, carried);
    globals->carryCount = 0;
    bool decoded;
    switch (kind.rleValueBytes) {
        case 1:
            decoded = DecodePackets<1>(globals, row, carried);
            break;
        case 2:
            decoded = DecodePackets<2>(globals, row, carried);
            break;
        case 3:
            decoded = DecodePackets<3>(globals, row, carried);
            break;
        default:
            decoded = DecodePackets<4>(globals, row, carried);
            break;
    }
    if (decoded) ConvertRowInPlace(globals, kind, hostRow);
}

}  // namespace tga
