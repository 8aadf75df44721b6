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

// Whether `size` bytes at `offset` lie inside the file, tested by subtraction.
bool InsideFile(uint32_t offset, uint32_t size, uint32_t fileSize) {
    return offset <= fileSize && size <= fileSize - offset;
}

// A profile is read into a handle of its size, so it must lie inside the file before the host
// is asked for that much memory.
bool ProfileInsideFile(uint32_t offset, int32_t size, uint32_t fileSize) {
    return size >= 0 && InsideFile(offset, uint32_t(size), fileSize);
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

// Whether the footer's extension area is one: its first field, the area's size, holds the size
// the format gives an extension area or the bytes from it to the footer, and it fits before the
// footer. Pixel bytes that the offset happens to point at almost never hold either.
bool ExtensionAreaIsThere(TargaGlobals* globals, const TargaInfoRecord* info) {
    if (info->extensionOffset > info->footerOffset) return false;
    const uint32_t room = info->footerOffset - info->extensionOffset;
    if (room < sizeof(uint16_t)) return false;
    const int16_t before = globals->result;
    uint16_t size = 0;
    if (SeekTo(globals, info->extensionOffset) == kNoErr) size = ReadU16(globals);
    const bool read = globals->result == kNoErr;
    globals->result = before;
    return read && (size == room || (size == kTgaExtensionAreaSize && size <= room));
}

// Whether the footer's developer directory is one: at least one entry, all of them before the
// footer, and the data of each inside the file.
bool DirectoryIsThere(TargaGlobals* globals, const TargaInfoRecord* info) {
    constexpr uint32_t kEntriesAtOnce = 64;
    const uint32_t dir = info->developerDirOffset;
    if (dir > info->footerOffset || info->footerOffset - dir < sizeof(uint16_t)) return false;
    const int16_t before = globals->result;
    bool valid = false;
    if (SeekTo(globals, dir) == kNoErr) {
        const int16_t count = int16_t(ReadU16(globals));
        valid =
            globals->result == kNoErr && count > 0 &&
            uint64_t(count) * kTgaDeveloperEntrySize <= info->footerOffset - dir - sizeof(uint16_t);
        uint8_t entries[kEntriesAtOnce * kTgaDeveloperEntrySize];
        for (uint32_t left = valid ? uint32_t(count) : 0; left > 0 && valid;) {
            const uint32_t n = left < kEntriesAtOnce ? left : kEntriesAtOnce;
            ReadBytes(globals, entries, n * kTgaDeveloperEntrySize);
            valid = globals->result == kNoErr;
            for (uint32_t i = 0; i < n && valid; ++i) {
                const uint8_t* entry = entries + i * kTgaDeveloperEntrySize;
                const uint32_t offset = LoadU32(entry + sizeof(uint16_t));
                const uint32_t size = LoadU32(entry + sizeof(uint16_t) + sizeof(uint32_t));
                valid = InsideFile(offset, size, info->fileSize);
            }
            left -= n;
        }
    }
    globals->result = before;
    return valid;
}

// How far the pixel data may run, on every row path. The footer's 26 bytes are never pixels;
// an area that the footer names ends the pixel data where it lies after their start and is
// truly there, so that a file cut short inside its pixels is never read as whole; an offset
// into intact pixel data with no area there does not cut them. Uncompressed data are the
// image's rows within that bound; run-length data have no length of their own and take all of
// it. Summed in 64 bits, so that an image ID or colour map beyond the end of the file leaves no
// pixel data rather than a budget near 4 GiB.
uint32_t PixelDataBudget(TargaGlobals* globals, const TargaInfoRecord* info) {
    const uint64_t start = uint64_t(kTgaHeaderSize) + info->imageIdLength + info->colorMapBytes;
    uint64_t end = globals->hasFooter ? info->footerOffset : info->fileSize;
    if (!globals->isRle && start + info->imageDataBytes < end) {
        end = start + info->imageDataBytes;
    }
    // Only an area that would end the data early is looked at.
    auto cuts = [&](uint32_t area) { return globals->hasFooter && area >= start && area < end; };
    if (cuts(info->extensionOffset) && ExtensionAreaIsThere(globals, info)) {
        end = info->extensionOffset;
    }
    if (cuts(info->developerDirOffset) && DirectoryIsThere(globals, info)) {
        end = info->developerDirOffset;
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

// What an earlier read of this instance still holds is given back, as read finish would, before
// anything of the new file is taken: its buffers were sized for the earlier file's rows, and
// nothing of them may be left for a read continue after this start fails. The host's profile
// field is cleared with the handle it points at.
void ReleaseEarlierRead(TargaGlobals* globals) {
    HostFormatRecord* record = globals->record;
    if (globals->iccHandle != nullptr && record->profileHandle == globals->iccHandle) {
        record->profileHandle = nullptr;
        record->profileSize = 0;
    }
    ReadFinish(globals);
}

// A failure after the buffers were obtained gives them back: a read continue after a failed
// start finds nothing to deliver.
void FailHolding(TargaGlobals* globals, int16_t code) {
    globals->record->pixels = nullptr;
    ReadFinish(globals);
    globals->result = code;
}

}  // namespace

void ReadStart(TargaGlobals* globals) {
    HostFormatRecord* record = globals->record;
    record->pixels = nullptr;
    ReleaseEarlierRead(globals);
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
        FailHolding(globals, globals->result);
        return;
    }
    if (globals->iccSize != 0) ReadProfile(globals);
    if (SeekTo(globals, info->imageDataOffset) != kNoErr) {
        FailHolding(globals, kErrCannotRead);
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
