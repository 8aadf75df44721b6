/*
 * Sends an exception's text to the one target that all callers share, or to standard error when no
 * sink is set, and turns the exception into a code.
 */
#include "platform/kry/ReportException.h"

#include <cstdio>
#include <new>

#include "platform/kry/ThrowError.h"

namespace {

Z_ReportTarget reportTarget;

void ReportToStandardError(const char* message) {
    std::fprintf(stderr, "error: %s\n", message);
}

}  // namespace

Z_ReportTarget Z_SetReportTarget(Z_ReportTarget target) {
    Z_ReportTarget previous = reportTarget;
    reportTarget = target;
    return previous;
}

int32_t Z_TranslateAndReportException(const std::exception& error) {
    const auto* own = dynamic_cast<const krycore::config::Error*>(&error);
    // Only the libraries' own errors can ask for silence; other exceptions are reported
    // regardless. The code is returned in both cases.
    if (own == nullptr || own->ShouldReport()) {
        if (reportTarget.sink != nullptr) {
            reportTarget.sink(error.what(), reportTarget.context);
        } else {
            ReportToStandardError(error.what());
        }
    }
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return kZErrOutOfMemory;
    return kZErrGeneral;
}
