// The libraries' last resort for an exception that reached a caller: report it to the user in
// the libraries' own way and translate it into an error code.
#pragma once

#include <cstdint>
#include <exception>

#include "platform/kry/KryApi.h"

inline constexpr int32_t kZErrGeneral = -1;        // any error without a code of its own
inline constexpr int32_t kZErrOutOfMemory = -108;  // std::bad_alloc

// Where reports go: the default writes one line to the standard error stream. A host (or a
// test) can take them instead; null restores the default. Returns the sink it replaced.
using Z_ReportSink = void (*)(const char* message, void* context);
struct Z_ReportTarget {
    Z_ReportSink sink = nullptr;
    void* context = nullptr;
};
KRY_API Z_ReportTarget Z_SetReportTarget(Z_ReportTarget target);

// Reports the exception's text, unless it is the libraries' own error raised with its report
// flag clear, and returns its code.
KRY_API int32_t Z_TranslateAndReportException(const std::exception& error);
