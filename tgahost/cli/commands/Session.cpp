#include "tgahost/cli/commands/Session.h"

#include <cstdio>
#include <stdexcept>

#include "tgahost/cli/system/Interrupt.h"
#include "tgahost/cli/commands/ResultText.h"

namespace tgahost::cli {

void ConnectHost(Host& host, ProgressBar& progress, std::function<bool()> stop) {
    host.testAbort = [stop = std::move(stop)] { return Interrupted() || (stop && stop()); };
    host.showProgress = [&progress](int32_t done, int32_t total) { progress.Show(done, total); };
    host.InstallProcedures();
}

void EndSession(Host& host, Document& document) {
    CloseDocument(host, document);
    if (host.liveHandles() != 0 || host.liveBuffers() != 0) {
        std::fprintf(stderr,
                     "tgahost: warning: the plug-in left %zu handles and %zu buffers behind\n",
                     host.liveHandles(), host.liveBuffers());
    }
}

void CheckResult(int16_t result, const std::string& what) {
    if (result == 0) return;
    if (Interrupted()) throw Cancelled{};
    throw std::runtime_error(what + ": " + DescribeResult(result));
}

}  // namespace tgahost::cli
