// windows.h comes first: the other Windows headers rely on it.
#include <windows.h>

#include "core/system/command_line.h"
#include "core/text/text_codec.h"

namespace kavrin {

std::vector<std::string> programArguments(int, char**) {
    auto arguments = splitCommandLine(utf16ToUtf8(GetCommandLineW()));
    if (!arguments.empty()) {
        arguments.erase(arguments.begin());  // the program path
    }
    return arguments;
}

}  // namespace kavrin
