// Roles this test program plays when a test starts it again as a child process.
#pragma once

#include <optional>

namespace kavrin::test {

// Runs the role that the environment names and gives its exit code; nothing when none is named.
std::optional<int> runChildRole();

// The roles, each named by an environment variable of its own.
std::optional<int> runStoreWriterRole();
std::optional<int> runEngineStartRole();

}  // namespace kavrin::test
