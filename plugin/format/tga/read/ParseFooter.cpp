#include <cstring>

#include "plugin/format/tga/host/FileAccess.h"
#include "plugin/format/tga/host/ResultCodes.h"
#include "plugin/format/tga/read/InfoRecord.h"
#include "plugin/format/tga/read/ReadSteps.h"
#include "plugin/format/tga/read/TgaLayout.h"

namespace tga {
namespace {

void MarkNoFooter(TargaGlobals* globals, TargaInfoRecord* info) {
    globals->hasFooter = 0;
    info->footerOffset = kNoOffset;
    info->developerDirOffset = kNoOffset;
    info->extensionOffset = kNoOffset;
    info->developerAreaBytes = 0;
    info->extensionAreaBytes = 0;
}

}  // namespace

int16_t ParseFooter(TargaGlobals* globals) {
    TargaInfoRecord* info = InfoRecordOf(globals->record->optionsHandle);
    uint32_t fileSize = info->fileSize;
    // A file shorter than a footer can still hold a header and a few pixels.
    if (fileSize < kTgaFooterSize) {
        MarkNoFooter(globals, info);
        return globals->result;
    }

    // The footer is optional: one that cannot be read makes a file without footer, whose header
    // and pixels are read as any other.
    const int16_t before = globals->result;
    uint32_t footerOffset = fileSize - kTgaFooterSize;
    if (SeekTo(globals, footerOffset) != kNoErr) {
        MarkNoFooter(globals, info);
        return globals->result = before;
    }
    uint32_t extensionOffset = ReadU32(globals);
    uint32_t developerDirOffset = ReadU32(globals);
    char signature[kFooterSignatureLength];
    ReadBytes(globals, signature, kFooterSignatureLength);
    if (globals->result != kNoErr ||
        std::memcmp(signature, globals->footerSignature, kFooterSignatureLength) != 0) {
        MarkNoFooter(globals, info);
        return globals->result = before;
    }
    // The signature and the '.' after it make a footer; without the '.' the file is one without
    // footer, as a file of the older version of the format that happens to end so.
    uint8_t dot = ReadU8(globals);
    if (globals->result != kNoErr || dot != kTgaFooterDot) {
        MarkNoFooter(globals, info);
        return globals->result = before;
    }
    ReadU8(globals);  // the closing zero, whatever it holds
    if (globals->result != kNoErr) {
        MarkNoFooter(globals, info);
        return globals->result = before;
    }
    globals->hasFooter = 1;

    // Each area runs to the start of the next one: developer area, extension area, footer.
    // Offsets beyond those areas wrap, as the 32-bit sums of the format do; the pixel data's
    // budget is not taken from these sizes.
    info->footerOffset = footerOffset;
    info->extensionOffset = extensionOffset;
    info->developerDirOffset = developerDirOffset;
    info->extensionAreaBytes =
        extensionOffset != 0 ? fileSize - extensionOffset - kTgaFooterSize : 0;
    info->developerAreaBytes =
        developerDirOffset != 0
            ? fileSize - developerDirOffset - info->extensionAreaBytes - kTgaFooterSize
            : 0;
    if (extensionOffset == 0) info->extensionOffset = kNoOffset;
    if (developerDirOffset == 0) info->developerDirOffset = kNoOffset;
    return globals->result;
}

}  // namespace tga
