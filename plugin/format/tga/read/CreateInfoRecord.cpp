/*
 * Allocates the options record through the host, zeroes it and signs it so that GetSaveOptions
 * accepts it later.
 */
#include <cstring>

#include "plugin/format/tga/host/FileAccess.h"
#include "plugin/format/tga/host/ResultCodes.h"
#include "plugin/format/tga/read/InfoRecord.h"

namespace tga {

int16_t CreateInfoRecord(TargaGlobals* globals) {
    HostFormatRecord* record = globals->record;
    // Any earlier handle is overwritten undisposed, so callers keep or release it first.
    record->optionsHandle = record->handleSuite->newHandle(kInfoRecordSize);
    if (record->optionsHandle == nullptr) {
        globals->result = kErrMemFull;
        return globals->result;
    }
    TargaInfoRecord* info = InfoRecordOf(record->optionsHandle);
    std::memset(info, 0, sizeof(TargaInfoRecord));
    info->optionsChosen = 0;
    info->bitsPerPixel = kDefaultBitsPerPixel;
    // Swapped, so that the four characters lie in memory in reading order.
    info->signature = SwapBytes32(kInfoRecordSignature);
    // Passed on unreset: an error pending from before comes back even though the record was made.
    return globals->result;
}

}  // namespace tga
