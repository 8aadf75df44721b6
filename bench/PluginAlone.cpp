/*
 * Drives the plug-in's read and write selectors on an open file and meets the pixels where the
 * parameter block says they lie. A read checksums each chunk's rows straight from the plug-in's
 * memory; a write copies ready-made rows into the memory the plug-in names, the first by hand and
 * the rest through the host's area callback. Both go through one parameter block, so its fields
 * are set before the selectors that use them and read again after each call. Failures come back in
 * the outcome as a code, a text or both.
 */
#include "bench/PluginAlone.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "bench/Checksum.h"
#include "tgahost/kit/ParamBlock.h"
#include "tgahost/kit/ResultCodes.h"
#include "tgahost/kit/Selectors.h"

namespace tgabench {

namespace {

namespace field = tgahost::field;
using tgahost::kEstimatePrepare;
using tgahost::kEstimateStart;
using tgahost::kReadContinue;
using tgahost::kReadFinish;
using tgahost::kReadPrepare;
using tgahost::kReadStart;
using tgahost::kWriteContinue;
using tgahost::kWriteFinish;
using tgahost::kWritePrepare;
using tgahost::kWriteStart;

constexpr uint16_t kColorModeRgb = 3;

// Hands the code back unchanged, so that a call can be wrapped where it is assigned, and keeps
// only the first failure's text: a later one is often just its consequence.
int16_t Code(const std::string& what, int16_t code, std::string* problem) {
    if (code != 0 && problem->empty()) *problem = what + " failed (" + std::to_string(code) + ")";
    return code;
}

}  // namespace

ReadOutcome ReadPluginAlone(const tgahost::Plugin& plugin, const std::string& path) {
    ReadOutcome outcome;
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        outcome.problem = "cannot open " + path;
        return outcome;
    }
    {
        // The inner scope ends the host and the instance before close(), since the block carries
        // the descriptor's number.
        tgahost::Host host(plugin.entry());
        tgahost::Instance instance;
        tgahost::ParamBlock& block = host.block();
        block.Set(field::fileHandle, uint64_t(fd));
        ImageChecksum checksum;
        outcome.code =
            Code("read", host.Run(instance, {kReadPrepare, kReadStart}), &outcome.problem);
        // One chunk for each call; a null pixel pointer with code 0 is the normal end of the
        // image. A failed prepare or start skips the loop.
        while (outcome.code == 0) {
            outcome.code = Code("read", host.Call(instance, kReadContinue), &outcome.problem);
            const auto* pixels = block.GetPointer<const uint8_t>(field::pixels);
            if (outcome.code != 0 || pixels == nullptr) break;
            const int top = int(block.GetSigned(field::areaTop));
            const int bottom = int(block.GetSigned(field::areaBottom));
            const size_t rowBytes =
                size_t(block.GetSigned(field::areaRight) - block.GetSigned(field::areaLeft)) *
                size_t(block.GetSigned(field::pixelStride));
            const int64_t stride = block.GetSigned(field::rowStride);
            // Bottom is exclusive. The row number weighs the checksum and the stride moves the
            // pointer, so both are checked before any byte of the chunk is read.
            if (top < 0 || top >= bottom || bottom > block.GetSigned(field::rows) ||
                stride < int64_t(rowBytes)) {
                outcome.problem = "the plug-in described a chunk outside the image";
                outcome.code = tgahost::kErrBadParameters;
                break;
            }
            for (int y = top; y < bottom; ++y, pixels += stride)
                checksum.AddRow(y, pixels, rowBytes);
        }
        // Runs after a failure too, but its own code counts only when nothing failed before it.
        const int16_t finish = host.Call(instance, kReadFinish);
        if (outcome.code == 0) outcome.code = Code("read finish", finish, &outcome.problem);
        host.Release(instance);
        outcome.checksum = checksum.value();
    }
    close(fd);
    return outcome;
}

WriteOutcome WritePluginAlone(const tgahost::Plugin& plugin, const std::string& path,
                              const std::vector<uint8_t>& fileRows, const HostPicture& picture,
                              int fileBits, bool rle) {
    WriteOutcome outcome;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        outcome.problem = "cannot create " + path;
        return outcome;
    }
    {
        tgahost::Host host(plugin.entry());
        tgahost::Instance instance;
        tgahost::ParamBlock& block = host.block();
        block.SetPointer(field::optionsHandle, NewSaveOptions(host, fileBits, rle));
        block.Set(field::colorMode, kColorModeRgb);
        block.Set(field::rows, uint16_t(picture.height));
        block.Set(field::columns, uint16_t(picture.width));
        block.Set(field::imageChannels, uint16_t(picture.channels));
        block.Set(field::fileHandle, uint64_t(fd));
        block.Set(field::bufferSpace, uint32_t(tgahost::kOfferedBufferSpace));

        const size_t rowBytes = size_t(picture.width) * size_t(picture.channels);
        // Copies exactly one row, the one at areaTop, whatever the area's height; that is why
        // packed() insists on an area one row high. fileRows must hold height x rowBytes bytes.
        const auto serve = [&]() -> int16_t {
            const int64_t top = block.GetSigned(field::areaTop);
            auto* pixels = block.GetPointer<uint8_t>(field::pixels);
            if (top < 0 || top >= picture.height || pixels == nullptr)
                return tgahost::kErrBadParameters;
            std::memcpy(pixels, fileRows.data() + rowBytes * size_t(top), rowBytes);
            return 0;
        };
        // Plane 0 must be the host's channel 2, blue, then green, red and alpha, as in fileRows.
        // For 3 channels and 1000 columns that means a pixel stride of 3, a channel stride of 1
        // and a row stride of 3000.
        const auto packed = [&] {
            const int planes = picture.channels;
            const int order[4] = {2, 1, 0, 3};
            for (int j = 0; j < planes; ++j) {
                if (block.ChannelMapEntry(j) != order[j]) return false;
            }
            return block.GetSigned(field::lastChannel) - block.GetSigned(field::firstChannel) ==
                       planes - 1 &&
                   block.GetSigned(field::pixelStride) == planes &&
                   (planes == 1 || block.GetSigned(field::channelStride) == 1) &&
                   block.GetSigned(field::rowStride) == int64_t(rowBytes) &&
                   block.GetSigned(field::areaBottom) - block.GetSigned(field::areaTop) == 1;
        };

        int16_t code =
            Code("estimate", host.Run(instance, {kEstimatePrepare, kEstimateStart, kWritePrepare}),
                 &outcome.problem);
        if (code == 0) {
            code = Code("write start", host.Call(instance, kWriteStart), &outcome.problem);
            if (code == 0 && !packed()) {
                outcome.problem = "the plug-in asked for rows in another layout";
                code = tgahost::kErrBadParameters;
            }
            // Write start leaves its first request in the block, so that row is served here; write
            // continue asks for the others through requestArea, which is the same function.
            if (code == 0) code = serve();
            if (code == 0) {
                host.requestArea = serve;
                host.InstallProcedures();
                code = Code("write", host.Call(instance, kWriteContinue), &outcome.problem);
            }
            const int16_t finish = host.Call(instance, kWriteFinish);
            if (code == 0) code = Code("write finish", finish, &outcome.problem);
        }
        outcome.code = code;
        host.Release(instance);
    }
    // A delayed write error may surface only at close(), and the size is taken after it.
    if (close(fd) != 0 && outcome.problem.empty()) outcome.problem = "cannot close " + path;
    struct stat status {};
    outcome.bytes = stat(path.c_str(), &status) == 0 ? uint64_t(status.st_size) : 0;
    return outcome;
}

}  // namespace tgabench
