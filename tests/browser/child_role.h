// Roles this test program plays when a test starts it again as a child process.
#pragma once

#include <optional>

namespace kavrin::test {

// Runs the role that the environment names and gives its exit code; nothing when none is named.
std::optional<int> runChildRole();

}  // namespace kavrin::test
