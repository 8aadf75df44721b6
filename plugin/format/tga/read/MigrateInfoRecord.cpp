#include "plugin/format/tga/host/Buffers.h"
#include "plugin/format/tga/host/FileAccess.h"
#include "plugin/format/tga/host/ResultCodes.h"
#include "plugin/format/tga/read/InfoRecord.h"

namespace tga {
namespace {

void CopyFrom60(const TargaInfoRecord60& old, TargaInfoRecord* info) {
    info->fileSize = old.fileSize;
    info->imageIdOffset = old.imageIdOffset;
    info->colorMapOffset = old.colorMapOffset;
    info->imageDataOffset = old.imageDataOffset;
    info->developerDirOffset = old.developerDirOffset;
    info->extensionOffset = old.extensionOffset;
    info->footerOffset = old.footerOffset;
    info->imageIdLength = old.imageIdLength;
    info->colorMapBytes = old.colorMapBytes;
    info->imageDataBytes = old.imageDataBytes;
    info->developerAreaBytes = old.developerAreaBytes;
    info->extensionAreaBytes = old.extensionAreaBytes;
    info->optionsChosen = old.optionsChosen;
    info->bitsPerPixel = old.bitsPerPixel;
    info->signature = old.signature;  // as stored, whatever it holds
    info->rleCompression = old.rleCompression;
}

// A handle whose size cannot be found: the host's handle suite has no size entry and the
// system's movable memory does not know the handle.
bool SizeUnknown(const HostHandleSuite* handles, int32_t size) {
    return size == 0 && (handles == nullptr || handles->handleSize == nullptr) &&
           lastHandleError == kErrNilHandle;
}

}  // namespace

void MigrateInfoRecord(TargaGlobals* globals) {
    HostFormatRecord* record = globals->record;
    if (record == nullptr || record->optionsHandle == nullptr) return;

    HostHandleSuite* handles = record->handleSuite;
    int32_t size = QueryHandleSize(handles, record->optionsHandle);
    if (size == kInfoRecordSize) return;
    // A record of unknown size that is signed as ours is taken as a current one, as the writer
    // takes such handles as made: replacing it would lose the user's choice before every save.
    if (SizeUnknown(handles, size) &&
        SwapBytes32(InfoRecordOf(record->optionsHandle)->signature) == kInfoRecordSignature) {
        return;
    }

    if (size == kInfoRecord60Size) {
        HostHandle old = record->optionsHandle;
        record->optionsHandle = nullptr;
        // Without a new record the old one goes too: the selector's handler runs next and would
        // write the current layout's offsets into it.
        if (CreateInfoRecord(globals) == 0) {
            CopyFrom60(*static_cast<const TargaInfoRecord60*>(*old),
                       InfoRecordOf(record->optionsHandle));
        }
        handles->disposeHandle(old);
        return;
    }

    handles->disposeHandle(record->optionsHandle);
    record->optionsHandle = nullptr;
    CreateInfoRecord(globals);
}

}  // namespace tga
