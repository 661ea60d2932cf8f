/*
 * Keeps the process's one copy of the host; before registration its page services are null, so
 * readers must test for that.
 */
#include "browser/startup/engine_host.h"

#include "core/system/command_line.h"

namespace kavrin {

namespace {
EngineHost gHost;
}  // namespace

BrowserOptions BrowserOptions::fromCommandLine(const CommandLine& options) {
    return BrowserOptions{options.debug, options.showMenu};
}

void setEngineHost(const EngineHost& host) {
    gHost = host;
}

const EngineHost& engineHost() {
    return gHost;
}

}  // namespace kavrin
