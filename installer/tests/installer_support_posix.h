// Helpers of the installer tests outside Windows: installer files carrying appended resources,
// environment variables set for one test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "installer/appended_resources.h"
#include "installer/tests/installer_support.h"

namespace kavrin::installer::test {

// An installer file in `folder`: some program bytes with the payload and settings attached.
inline std::filesystem::path makeInstaller(const std::filesystem::path& folder,
                                           const std::filesystem::path& payload,
                                           const std::string& settings = "10.1.2.3\r\n9280\r\n") {
    const auto program = folder / "program.bin";
    const auto settingsFile = folder / "settings.txt";
    writeBytes(program, std::string(4096, '\x7f'));
    writeBytes(settingsFile, settings);
    const auto installer = folder / "hxKavrinInstall";
    attachResources(program, {{"KAVRIN", payload}, {"KAVRINCONFIG", settingsFile}}, installer);
    std::filesystem::remove(program);
    std::filesystem::remove(settingsFile);
    return installer;
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (m_old) {
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        } else {
            ::unsetenv(m_name.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

}  // namespace kavrin::installer::test
