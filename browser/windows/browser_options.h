// The command line's options for every browser window.
#pragma once

namespace kavrin {

struct CommandLine;

struct BrowserOptions {
    bool isDebug = false;     // "isDebug=2": start from the login address of the parameters
    bool isShowMenu = false;  // "isShowMenu=2": the full context menu in every browser window

    static BrowserOptions fromCommandLine(const CommandLine& options);
};

}  // namespace kavrin
