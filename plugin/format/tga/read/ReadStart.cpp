#include <initializer_list>

#include "plugin/format/tga/host/FileAccess.h"
#include "plugin/format/tga/host/ResultCodes.h"
#include "plugin/format/tga/read/InfoRecord.h"
#include "plugin/format/tga/read/Read.h"
#include "plugin/format/tga/read/ReadSteps.h"
#include "plugin/format/tga/read/TgaHeader.h"
#include "plugin/format/tga/read/TgaLayout.h"

namespace tga {
namespace {

int16_t Fail(TargaGlobals* globals, int16_t code) {
    globals->result = code;
    return code;
}

// A profile is read into a handle of its size, so it must lie inside the file before the host
// is asked for that much memory.
bool ProfileInsideFile(uint32_t offset, int32_t size, uint32_t fileSize) {
    if (size < 0) return false;
    return offset <= fileSize && uint32_t(size) <= fileSize - offset;
}

// Takes the first tag-20 entry of the developer directory as the profile's place. The directory
// and the profile are optional: a directory that cannot be read, or a first tag-20 entry that
// does not lie inside the file, leaves the image without a profile, never unreadable.
void FindProfile(TargaGlobals* globals, const TargaInfoRecord* info) {
    const int16_t before = globals->result;
    if (SeekTo(globals, info->developerDirOffset) != kNoErr) return;
    int16_t count = int16_t(ReadU16(globals));
    // Counted in a wider number: a count of 32767 must end the loop, not wrap it.
    for (int32_t i = 1; globals->result == kNoErr && i <= count; ++i) {
        uint16_t tag = ReadU16(globals);
        uint32_t offset = ReadU32(globals);
        int32_t size = int32_t(ReadU32(globals));
        if (globals->result != kNoErr || tag != kTgaIccProfileTag) continue;
        if (ProfileInsideFile(offset, size, info->fileSize)) {
            globals->iccOffset = offset;
            globals->iccSize = size;
        }
        break;
    }
    globals->result = before;  // what could not be read is left out
}

// How far the pixel data may run, on every row path. Uncompressed data are the image's rows, as
// far as the file holds them, whatever area the footer places among them; run-length data have
// no length of their own and may run to the footer, or to the file's end. Summed in 64 bits, so
// that an image ID or colour map beyond the end of the file leaves no pixel data rather than a
// budget near 4 GiB.
uint32_t PixelDataBudget(const TargaGlobals* globals, const TargaInfoRecord* info) {
    const uint64_t start = uint64_t(kTgaHeaderSize) + info->imageIdLength + info->colorMapBytes;
    uint64_t end = info->fileSize;
    if (!globals->isRle) {
        const uint64_t rowsEnd = start + info->imageDataBytes;
        if (rowsEnd < end) end = rowsEnd;
    } else if (globals->hasFooter) {
        end = info->footerOffset;
    }
    return start < end ? uint32_t(end - start) : 0;
}

// Sets the host fields of the image kind that read start writes before its buffers; a header
// that breaks a rule after its size (a kind and depth the reader does not take, a colour map
// that cannot be read) fails here.
int16_t DescribeImage(TargaGlobals* globals, TargaInfoRecord* info, HeaderFault fault) {
    HostFormatRecord* record = globals->record;
    // A true-colour file's depth is kept as the save depth even when it is refused.
    if (globals->imageKind == kTgaKindTrueColor) {
        info->optionsChosen = 0;
        info->bitsPerPixel = globals->pixelDepth;
        record->colorMode = kColorModeRgb;
    }
    if (fault != HeaderFault::kNone) return Fail(globals, ResultCodeOf(fault));
    const PixelKind& kind = *PixelKindOf(globals);
    if (globals->imageKind == kTgaKindColorMapped && ReadColorMap(globals) != kNoErr) {
        return globals->result;
    }
    record->colorMode = kind.colorMode;
    if (kind.colorMode == kColorModeGrey) record->bitsPerChannel = 8;
    record->imageChannels = kind.channels;
    record->rowStride = int32_t(HostRowBytes(kind, globals->fileRowBytes));
    return kNoErr;
}

// The profile goes into its handle in pieces of a bounded size. It is optional: when its bytes
// cannot be had, its handle is given back and the image is read without it.
void ReadProfile(TargaGlobals* globals) {
    const int16_t before = globals->result;
    bool complete = SeekTo(globals, globals->iccOffset) == kNoErr;
    auto* destination = static_cast<uint8_t*>(*globals->iccHandle);
    uint32_t left = uint32_t(globals->iccSize);
    while (complete && left > 0) {
        uint32_t piece = left < kProfilePieceSize ? left : kProfilePieceSize;
        ReadBytes(globals, destination, piece);
        complete = globals->result == kNoErr;
        destination += piece;
        left -= piece;
    }
    globals->result = before;
    if (!complete) ReleaseProfile(globals);
}

// The plane fields; entry 3 of the channel map is the host's.
void DescribePlanes(HostFormatRecord* record, const PixelKind& kind) {
    record->firstChannel = 0;
    record->lastChannel = int16_t(kind.channels - 1);
    record->pixelStride = kind.hostBytes;
    if (kind.planes == PlaneOrder::kHostsOwn) return;
    record->channelStride = 1;
    const bool redFirst = kind.planes == PlaneOrder::kRedGreenBlue;
    record->channelMap[0] = redFirst ? 0 : 2;
    record->channelMap[1] = 1;
    record->channelMap[2] = redFirst ? 2 : 0;
}

}  // namespace

void ReadStart(TargaGlobals* globals) {
    HostFormatRecord* record = globals->record;
    record->pixels = nullptr;
    globals->iccOffset = 0;
    globals->iccSize = 0;
    if (record->optionsHandle == nullptr && CreateInfoRecord(globals) != kNoErr) return;
    TargaInfoRecord* info = InfoRecordOf(record->optionsHandle);

    uint32_t fileSizeHigh = 0;
    int16_t lengthCode = GetFileLength(GetFileHandle(record), &info->fileSize, &fileSizeHigh);
    // Sizes up to 4 GiB less one are read; 4 GiB or more would wrap in the 32-bit size field.
    if (lengthCode != kNoErr || fileSizeHigh != 0 || info->fileSize < kTgaSmallestFile) {
        Fail(globals, kErrCannotRead);
        return;
    }

    if (ParseFooter(globals) != kNoErr) return;
    if (globals->hasFooter && info->developerAreaBytes != 0) FindProfile(globals, info);

    HeaderFault fault = HeaderFault::kNone;
    if (ParseHeader(globals, &fault) != kNoErr) return;
    if (DescribeImage(globals, info, fault) != kNoErr) return;
    globals->bytesLeft = PixelDataBudget(globals, info);

    if ((record->acceptedModes >> record->colorMode & 1) == 0) {
        Fail(globals, kErrBadParameters);
        return;
    }

    const PixelKind& kind = *PixelKindOf(globals);
    globals->carrySize = 0;
    if (globals->isRle) {
        info->imageDataBytes = globals->bytesLeft;
        globals->carryCount = 0;
        globals->carrySize = kind.rleValueBytes * kTgaLongestCarry + int32_t(globals->fileRowBytes);
    }
    if (uint32_t(globals->carrySize) > kLargestRowBytes ||
        globals->fileRowBytes > kLargestRowBytes) {
        Fail(globals, kErrCannotRead);
        return;
    }

    if (SetUpReadBuffers(globals, record->rowStride) != kNoErr) {
        int16_t code = globals->result;
        ReadFinish(globals);
        globals->result = code;
        return;
    }
    if (globals->iccSize != 0) ReadProfile(globals);
    if (SeekTo(globals, info->imageDataOffset) != kNoErr) {
        Fail(globals, kErrCannotRead);
        return;
    }

    record->profileHandle = globals->iccHandle;
    record->profileSize = uint32_t(globals->iccSize);
    record->resolutionX = kResolution72;
    record->resolutionY = kResolution72;
    DescribePlanes(record, kind);
    record->pixelArea.left = 0;
    record->pixelArea.right = record->columns;

    globals->nextRow = 0;
    globals->rightToLeft = (globals->descriptor & kTgaRightToLeft) != 0;
    globals->bottomUp = (globals->descriptor & kTgaTopToBottom) == 0;
    globals->bufPos = globals->bufSize;
}

}  // namespace tga
