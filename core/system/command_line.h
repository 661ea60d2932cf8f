// The program's command line: splitting the raw line into arguments and filling the parameter
// bag from name=value arguments.
#pragma once

#include <string>
#include <vector>

#include "core/api/param_bag.h"

namespace kavrin {

// Splits a raw command line (UTF-8) into arguments, the program path included as the first.
// Blanks (code 32 and below) separate arguments; a double quote opens a run that ends at the
// next one and the quotes are dropped; there is no escape character. Splitting stops at the
// first argument that comes out empty.
std::vector<std::string> splitCommandLine(const std::string& line);

// Adds every argument of the form name=value (exactly one "=") to the bag as text.
void parseCommandLine(ParamBag& bag, const std::vector<std::string>& arguments);

// The running program's arguments without its path: the raw command line split as above on
// Windows (where main's argument vector is ignored), main's argument vector elsewhere.
std::vector<std::string> programArguments(int argc, char** argv);

}  // namespace kavrin
