/*
 * Routes one selector call to its handler and settles the code the host gets back. Except for the
 * query, a call whose record already has an options handle goes through MigrateInfoRecord before
 * its handler runs. Selectors 9 to 16 report through the result slot, while the others leave their
 * outcome in globals->result, which is copied to the slot last.
 */
#include "plugin/format/tga/Dispatch.h"
#include "plugin/format/tga/Selectors.h"
#include "plugin/format/tga/dialog/Options.h"
#include "plugin/format/tga/host/ResultCodes.h"
#include "plugin/format/tga/read/InfoRecord.h"
#include "plugin/format/tga/read/Read.h"
#include "plugin/format/tga/write/Write.h"

namespace tga {

HostFormatRecord* savedRecord = nullptr;

namespace {

void ReportZero(HostFormatRecord*, TargaGlobals*, int16_t* resultSlot) {
    *resultSlot = 0;
}

using SlotHandler = void (*)(HostFormatRecord*, TargaGlobals*, int16_t*);

// The estimate and write handlers, selectors 9 to 16, which report through the result slot.
SlotHandler SlotHandlerFor(int16_t selector) {
    switch (selector) {
        case kSelectorEstimatePrepare:
            return EstimatePrepare;
        case kSelectorEstimateStart:
            return EstimateStart;
        case kSelectorEstimateContinue:
        case kSelectorEstimateFinish:
        case kSelectorWritePrepare:
            return ReportZero;
        case kSelectorWriteStart:
            return WriteStart;
        case kSelectorWriteContinue:
            return WriteContinue;
        case kSelectorWriteFinish:
            return WriteFinish;
        default:
            // Null hands the selector to RouteToGlobalsHandler, which also turns away unknown
            // numbers: 17 ends there with kErrBadParameters.
            return nullptr;
    }
}

void Prepare(HostFormatRecord* record) {
    record->bufferSpace = 0;
    savedRecord = record;
}

void RouteToGlobalsHandler(int16_t selector, HostFormatRecord* record, TargaGlobals* globals) {
    switch (selector) {
        case 0:
        case kSelectorOptionsContinue:
        case kSelectorOptionsFinish:
        case kSelectorReserved24:
            break;
        case kSelectorReadPrepare:
        case kSelectorOptionsPrepare:
            Prepare(record);
            break;
        case kSelectorReadStart:
            ReadStart(globals);
            break;
        case kSelectorReadContinue:
            ReadContinue(globals);
            break;
        case kSelectorReadFinish:
            record->pixels = nullptr;
            ReadFinish(globals);
            break;
        case kSelectorOptionsStart:
            record->pixels = nullptr;
            if (record->colorMode < kColorModeGrey || record->colorMode > kColorModeRgb) {
                globals->result = kErrBadParameters;
                break;
            }
            OptionsStart(globals);
            break;
        default:
            globals->result = kErrBadParameters;
            break;
    }
}

}  // namespace

void DispatchSelector(int16_t selector, HostFormatRecord* record, TargaGlobals* globals,
                      int16_t* resultSlot) {
    // Handlers that take only globals find the record here. Clearing the result matters because
    // RecordFailure never does: without it, the previous selector's failure would be reported
    // again.
    globals->record = record;
    globals->result = 0;
    // Answered before the record is dereferenced, so the query needs nothing from it.
    if (selector == kSelectorQuery) {
        *resultSlot = 0;
        return;
    }
    if (record->optionsHandle != nullptr) MigrateInfoRecord(globals);

    if (SlotHandler handler = SlotHandlerFor(selector)) {
        handler(record, globals, resultSlot);
        // A nonzero code from the handler wins; a zero gives way to what was recorded in globals,
        // so slot 0 with result 5 reports 5.
        if (*resultSlot == 0) *resultSlot = globals->result;
        return;
    }
    RouteToGlobalsHandler(selector, record, globals);
    *resultSlot = globals->result;
}

}  // namespace tga
