/*
 * Tries the store writer role, then the engine start role.
 */
#include "child_role.h"

namespace kavrin::test {

std::optional<int> runChildRole() {
    if (auto code = runStoreWriterRole()) {
        return code;
    }
    return runEngineStartRole();
}

}  // namespace kavrin::test
