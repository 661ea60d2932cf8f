/*
 * Makes the test installer by passing the folder and the result of realPayload to makeInstaller.
 */
#include "installer/tests/installer_support_posix.h"
#include "installer/tests/test_installer.h"

namespace kavrin::installer::test {

std::filesystem::path makeTestInstaller(const std::filesystem::path& folder) {
    return makeInstaller(folder, realPayload());
}

}  // namespace kavrin::installer::test
