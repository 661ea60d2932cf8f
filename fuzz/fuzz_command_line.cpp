// splitCommandLine and parseCommandLine on arbitrary command lines: every argument is non-empty
// and free of quotes, quoting the arguments again gives them back, and the bag holds the last
// value of every name=value argument.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/system/command_line.h"
#include "core/system/param_bag.h"
#include "core/text/ascii_case.h"
#include "fuzz_check.h"

using namespace kavrin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    const auto arguments = splitCommandLine(line);

    std::size_t total = 0;
    std::string requoted;
    for (const auto& argument : arguments) {
        FUZZ_CHECK(!argument.empty());
        FUZZ_CHECK(argument.find('"') == std::string::npos);
        total += argument.size();
        requoted += (requoted.empty() ? "\"" : " \"") + argument + "\"";
    }
    FUZZ_CHECK(total <= line.size());
    FUZZ_CHECK(splitCommandLine(requoted) == arguments);

    ParamBag bag;
    parseCommandLine(bag, arguments);
    for (const auto& prop : bag.entries()) {
        FUZZ_CHECK(!prop.name.empty());
    }
    for (const auto& argument : arguments) {
        const auto eq = argument.find('=');
        if (eq == std::string::npos || argument.find('=', eq + 1) != std::string::npos || eq == 0) {
            continue;
        }
        const std::string name = argument.substr(0, eq);
        FUZZ_CHECK(bag.contains(name));
        // The last argument of that name (any letter case) wins.
        std::string expected;
        for (const auto& other : arguments) {
            const auto e = other.find('=');
            if (e != std::string::npos && other.find('=', e + 1) == std::string::npos &&
                equalsIgnoringAsciiCase(other.substr(0, e), name)) {
                expected = other.substr(e + 1);
            }
        }
        FUZZ_CHECK(bag.text(name) == expected);
    }
    return 0;
}
