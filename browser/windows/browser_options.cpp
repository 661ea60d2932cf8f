/*
 * Copies the debug and menu switches from the parsed command line into BrowserOptions.
 */
#include "browser/windows/browser_options.h"

#include "core/system/command_line.h"

namespace kavrin {

BrowserOptions BrowserOptions::fromCommandLine(const CommandLine& options) {
    return BrowserOptions{options.debug, options.showMenu};
}

}  // namespace kavrin
