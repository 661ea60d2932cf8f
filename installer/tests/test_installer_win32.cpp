/*
 * Copies the file at KAVRIN_INSTALLER into the folder; copy_file throws if the copy already
 * exists.
 */
#include "installer/tests/test_installer.h"

namespace kavrin::installer::test {

std::filesystem::path makeTestInstaller(const std::filesystem::path& folder) {
    const auto installer = folder / "hxKavrinInstall.exe";
    std::filesystem::copy_file(KAVRIN_INSTALLER, installer);
    return installer;
}

}  // namespace kavrin::installer::test
