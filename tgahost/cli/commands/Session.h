// One plug-in operation as the program runs it: a host whose abort test is Ctrl-C (or a failed
// end of the operation) and whose progress display is the bar.
#pragma once

#include <functional>
#include <string>

#include "tgahost/cli/system/Progress.h"
#include "tgahost/kit/Host.h"
#include "tgahost/kit/Write.h"

namespace tgahost::cli {

// Connects the host's procedures: testAbort fires on Ctrl-C or when `stop` says so.
void ConnectHost(Host& host, ProgressBar& progress, std::function<bool()> stop = {});

// When the work on a document is over: its options handle goes, as when the host closes it.
// Returns a warning that names any handle or buffer that the plug-in left behind, else nothing.
[[nodiscard]] std::string EndSession(Host& host, Document& document);

// Turns a failed result into an exception: Cancelled after Ctrl-C, else std::runtime_error
// "`what`: not a readable TGA file (-30501)".
void CheckResult(int16_t result, const std::string& what);

}  // namespace tgahost::cli
