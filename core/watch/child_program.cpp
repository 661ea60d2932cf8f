/*
 * Describes this same executable with folder and environment left empty, so the watchman's own
 * apply.
 */
#include "core/watch/child_program.h"

#include "core/system/system_info.h"

namespace kavrin {

ChildProgram browserChildProgram(const std::vector<std::string>& arguments) {
    ChildProgram program;
    program.executable = exePath();
    program.arguments = arguments;
    return program;
}

}  // namespace kavrin
