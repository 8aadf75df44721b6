/*
 * Takes a save from the mode check to a confirmed choice, leaving early when a step fails or there
 * is nothing to ask. Grey-scale and indexed images still get an info record, but no dialog.
 */
#include "plugin/format/tga/dialog/Options.h"
#include "plugin/format/tga/host/ResultCodes.h"
#include "plugin/format/tga/read/InfoRecord.h"

namespace tga {

void OptionsStart(TargaGlobals* globals) {
    HostFormatRecord* record = globals->record;
    record->pixels = nullptr;
    if (record->colorMode < kColorModeGrey || record->colorMode > kColorModeRgb) {
        globals->result = kErrBadParameters;
        return;
    }
    if (record->optionsHandle == nullptr && CreateInfoRecord(globals) != 0) return;
    // Grey-scale and indexed images have no save options.
    if (record->colorMode != kColorModeRgb) return;

    TargaInfoRecord* info = InfoRecordOf(record->optionsHandle);
    const bool zvkcHost = record->hostSignature == kHostSignatureZvkc;
    // Other hosts preset the depth from their image: 24 for 3 planes, 32 for 4.
    if (!zvkcHost) info->bitsPerPixel = uint8_t(8 * uint8_t(record->imageChannels));

    // False covers failure as well as cancelling, so both reach the host as kErrUserCanceled and
    // optionsChosen stays as it was.
    if (!RunOptionsDialog(globals)) {
        globals->result = kErrUserCanceled;
        return;
    }
    info->optionsChosen = 1;
    if (zvkcHost && record->hostCallback != nullptr) {
        // Widened first, because the callback is given the address of a 64-bit depth.
        uint64_t bitsPerPixel = info->bitsPerPixel;
        record->hostCallback(kHostRequestDepthChosen, &bitsPerPixel);
    }
}

}  // namespace tga
