#include "plugin/format/tga/host/FileAccess.h"
#include "plugin/format/tga/host/ResultCodes.h"
#include "plugin/format/tga/read/InfoRecord.h"
#include "plugin/format/tga/read/ReadSteps.h"
#include "plugin/format/tga/read/TgaHeader.h"

namespace tga {

int16_t ParseHeader(TargaGlobals* globals, HeaderFault* fault) {
    HostFormatRecord* record = globals->record;
    uint8_t bytes[kTgaHeaderSize];
    if (SeekTo(globals, 0) != kNoErr) {
        return globals->result = kErrCannotRead;
    }
    ReadBytes(globals, bytes, kTgaHeaderSize);
    if (globals->result != kNoErr) return globals->result = kErrCannotRead;
    const TgaHeader header = DecodeHeader(bytes);
    *fault = ValidateHeader(header);

    globals->descriptor = header.descriptor;
    globals->pixelDepth = header.pixelDepth;
    globals->colorMapEntryBits = header.colorMapEntryBits;
    globals->colorMapType = header.colorMapType;
    globals->colorMapFirst = header.colorMapFirst;
    globals->colorMapLength = header.colorMapLength;
    globals->isRle = header.imageType >= kTgaFirstRleType;
    globals->imageKind = ImageKindOf(header.imageType);
    // A kind the reader refuses still has its rows recorded, in the whole bytes its depth
    // names, as the host has always been told of such a file.
    const PixelKind* kind = PixelKindOf(globals);
    const uint32_t pixelBytes = kind != nullptr ? kind->fileBytes : header.pixelDepth / 8u;
    globals->fileRowBytes = pixelBytes * uint16_t(header.width);

    if (!KeepsRulesUpTo(*fault, HeaderFault::kImageType)) {
        return globals->result = ResultCodeOf(*fault);
    }
    // The host sees the size even when it is refused.
    record->columns = header.width;
    record->rows = header.height;
    if (!KeepsRulesUpTo(*fault, HeaderFault::kHeight))
        return globals->result = ResultCodeOf(*fault);

    TargaInfoRecord* info = InfoRecordOf(record->optionsHandle);
    info->imageIdLength = header.idLength;
    info->colorMapOffset = kTgaHeaderSize + header.idLength;
    // At most 32 bytes an entry and 65535 entries: the sums below stay far inside 32 bits.
    info->colorMapBytes = header.colorMapType == kTgaColorMapPresent
                              ? uint32_t((header.colorMapEntryBits + 7) / 8) * header.colorMapLength
                              : 0;
    info->imageDataOffset = kTgaHeaderSize + header.idLength + info->colorMapBytes;
    info->imageDataBytes = uint32_t(header.height) * globals->fileRowBytes;
    info->imageIdOffset = header.idLength != 0 ? kTgaHeaderSize : kNoOffset;
    if (info->colorMapBytes == 0) info->colorMapOffset = kNoOffset;
    return globals->result;
}

}  // namespace tga
