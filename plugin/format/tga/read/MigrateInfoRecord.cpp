#include "plugin/format/tga/host/Buffers.h"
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

}  // namespace

void MigrateInfoRecord(TargaGlobals* globals) {
    HostFormatRecord* record = globals->record;
    if (record == nullptr || record->optionsHandle == nullptr) return;

    HostHandleSuite* handles = record->handleSuite;
    int32_t size = QueryHandleSize(handles, record->optionsHandle);
    if (size == kInfoRecordSize) return;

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
