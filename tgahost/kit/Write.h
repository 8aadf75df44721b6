// Saving an image through the plug-in as the host does: the estimate selectors 9 and 10, then
// 13, 14, 15 and 16, serving each row that the plug-in asks for.
#pragma once

#include <cstdint>
#include <vector>

#include "tgahost/kit/Host.h"
#include "tgahost/kit/ResultCodes.h"

namespace tgahost {

struct WriteImageInfo {
    int16_t rows = 0;
    int16_t columns = 0;
    uint16_t channels = 3;  // the host image's channels: 3 (RGB) or 4 (RGB and alpha)
};

// Supplies the host image's rows on request.
class RowSource {
  public:
    virtual ~RowSource() = default;
    // Fills `pixels` with image row `row`: columns pixels of `channels` bytes each, in the
    // host's channel order (red, green, blue and, for 4 channels, alpha).
    virtual void Row(int row, uint8_t* pixels) = 0;
    // As Row, but may refuse: a non-zero result code stops the save, and the plug-in receives
    // it as the host's answer to its request for the row. By default every row is supplied.
    virtual int16_t TryRow(int row, uint8_t* pixels) {
        Row(row, pixels);
        return 0;
    }
    // The row where the source keeps it, as Row would fill it, or null (the default) to be
    // asked through TryRow. A host with its image in memory copies from there straight into
    // the plug-in's pixels.
    virtual const uint8_t* RowData(int row) {
        (void)row;
        return nullptr;
    }
};

// The host's side of a save to the open file `file` (the operating system's handle), positioned
// where the file begins. Uses whatever optionsHandle the block holds and leaves there whatever
// the plug-in left. Returns the first non-zero result code, or 0. Write finish runs on every
// way out once write start has been called. The host's own testAbort and showProgress are used
// as they stand; requestArea is the kit's own for the length of the save.
int16_t WriteImage(Host& host, Instance& instance, intptr_t file, const WriteImageInfo& image,
                   RowSource& source);

// A document as the host keeps it between operations: the options handle that the plug-in
// left with it (the info record of the file read, or the options chosen). The handle belongs
// to the host that made it; CloseDocument disposes of it.
struct Document {
    void** optionsHandle = nullptr;
};

// Takes the block's optionsHandle into the document, after a read or an options step, and
// leaves the block without one. A handle the document held before is disposed of.
void KeepOptions(Host& host, Document& document);
// Hands the document's handle to the block for the next operation; the document lets go of it
// until KeepOptions takes back whatever the plug-in leaves there. A handle in the block that
// no document holds is disposed of.
void LendOptions(Host& host, Document& document);
void CloseDocument(Host& host, Document& document);

// WriteImage with the document's options handle, kept back in the document afterwards.
int16_t WriteImage(Host& host, Instance& instance, intptr_t file, const WriteImageInfo& image,
                   RowSource& source, Document& document);

// The bytes of the record in the block's optionsHandle; empty when there is none.
std::vector<uint8_t> OptionsBytes(const Host& host);

}  // namespace tgahost
