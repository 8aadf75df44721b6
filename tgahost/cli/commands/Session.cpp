/*
 * Frames a plug-in operation: callbacks are connected before it, results become exceptions, and
 * leftovers are counted after the document closes.
 */
#include "tgahost/cli/commands/Session.h"

#include <stdexcept>

#include "tgahost/cli/commands/ResultText.h"
#include "tgahost/cli/system/Interrupt.h"

namespace tgahost::cli {

void ConnectHost(Host& host, ProgressBar& progress, std::function<bool()> stop) {
    // An empty `stop` is tested first, since calling an empty std::function throws.
    host.testAbort = [stop = std::move(stop)] { return Interrupted() || (stop && stop()); };
    // Held by reference: the bar must outlive every progress call.
    host.showProgress = [&progress](int32_t done, int32_t total) { progress.Show(done, total); };
    host.InstallProcedures();
}

std::string EndSession(Host& host, Document& document) {
    CloseDocument(host, document);
    if (host.liveHandles() == 0 && host.liveBuffers() == 0) return {};
    return "the plug-in left " + std::to_string(host.liveHandles()) + " handles and " +
           std::to_string(host.liveBuffers()) + " buffers behind";
}

void CheckResult(int16_t result, const std::string& what) {
    if (result == 0) return;
    // After Ctrl-C any nonzero code counts as cancelled, whatever its value; a result of 0 still
    // passes.
    if (Interrupted()) throw Cancelled{};
    throw std::runtime_error(what + ": " + DescribeResult(result));
}

}  // namespace tgahost::cli
