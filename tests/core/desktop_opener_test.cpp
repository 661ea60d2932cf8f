// The desktop's own opener, for real: xdg-open in a home of the test's own, whose MIME
// association sends PDF documents to a program that records its arguments.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <map>
#include <optional>
#include <thread>

#include "core/api/page_api.h"
#include "core/system/utf8_path.h"
#include "core/text/json_text.h"
#include "support/files.h"
#include "support/page_api_in_folder.h"
#include "support/temp_dir.h"

namespace kavrin {
namespace {

// Sets environment variables for the life of the object, and restores them after.
class ScopedEnvironment {
public:
    // A value of nullopt means that the variable is to be unset. The old state is noted before
    // each change, with nullopt for a variable that did not exist.
    explicit ScopedEnvironment(const std::map<std::string, std::optional<std::string>>& values) {
        for (const auto& [name, value] : values) {
            const char* before = ::getenv(name.c_str());
            m_before[name] = before ? std::optional<std::string>(before) : std::nullopt;
            set(name, value);
        }
    }
    // Variables that were missing before are unset again, not left as empty strings, which
    // programs may treat differently.
    ~ScopedEnvironment() {
        for (const auto& [name, value] : m_before) {
            set(name, value);
        }
    }

private:
    static void set(const std::string& name, const std::optional<std::string>& value) {
        value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }
    // The state before the change, by variable name; nullopt stands for not set.
    std::map<std::string, std::optional<std::string>> m_before;
};

// Follows one document through the whole chain: openFile makes a named copy, xdg-open looks up the
// program for PDF in the test's own configuration, and that program writes down what it was given.
// Blanks and Chinese characters stand in the folder, the file and the document name, so a quoting
// mistake at any step would show.
TEST(DesktopOpener, APdfWithAChineseNameAndBlanksReachesItsProgramExactly) {
    namespace fs = std::filesystem;
    test::TempDir home;
    const fs::path record = home.path() / "record";
    const fs::path program = home.path() / "recorder";
    // The script writes the number of its arguments and then each on a line of its own. It writes
    // to a .part file and renames it at the end, so the loop below, which waits for the record to
    // exist, cannot read a half-written one.
    test::writeBytes(program, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + record.string() +
                                  ".part' && mv '" + record.string() + ".part' '" +
                                  record.string() + "'\n");
    ::chmod(program.c_str(), 0755);
    fs::create_directories(home.path() / "data" / "applications");
    fs::create_directories(home.path() / "config");
    test::writeBytes(home.path() / "data" / "applications" / "kavrin-recorder.desktop",
                     "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + program.string() +
                         " %f\nMimeType=application/pdf;\n");
    test::writeBytes(home.path() / "config" / "mimeapps.list",
                     "[Default Applications]\napplication/pdf=kavrin-recorder.desktop\n");
    // Both the user's and the system-wide XDG folders point into the test's home, so associations
    // of the machine play no part. The desktop variables are unset to keep xdg-open from handing
    // over to the opener of a particular desktop, and BROWSER so that none is taken from there.
    // The object has to live until the record is read, because the child processes inherit these
    // values.
    const ScopedEnvironment environment({
        {"HOME", home.path().string()},
        {"XDG_CONFIG_HOME", (home.path() / "config").string()},
        {"XDG_CONFIG_DIRS", (home.path() / "config").string()},
        {"XDG_DATA_HOME", (home.path() / "data").string()},
        {"XDG_DATA_DIRS", (home.path() / "data").string()},
        {"DISPLAY", ":0"},  // a desktop session; the recorder never connects to it
        {"WAYLAND_DISPLAY", std::nullopt},
        {"XDG_CURRENT_DESKTOP", std::nullopt},
        {"DESKTOP_SESSION", std::nullopt},
        {"KDE_FULL_SESSION", std::nullopt},
        {"GNOME_DESKTOP_SESSION_ID", std::nullopt},
        {"BROWSER", std::nullopt},
    });

    test::PageApiInFolder api;
    const fs::path folder = api.folder() / pathFromUtf8("图纸 资料");
    fs::create_directories(folder);
    const fs::path document = folder / pathFromUtf8("总装 图 A.pdf");
    test::writeBytes(document, "%PDF-1.4\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n");
    const std::string docname = "第 1 版 图纸.pdf";
    const Json reply = parseJsonOrNull(
        api->openFile(toJsonText(Json{{"localfile", pathToUtf8(document)}, {"docname", docname}})));
    // Stops here on a refused call, rather than waiting the full time for a record that will not
    // come.
    ASSERT_EQ(reply["errcode"], 0) << reply.dump();

    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The reply does not mean that the program has already run, so the record is polled every 50
    // ms for at most 30 seconds. The steady clock keeps the limit right if the system time
    // changes.
    while (!fs::exists(record) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The opened file is a copy under the document name, in a folder named after the original with
    // _folder added: here "总装 图 A.pdf_folder/第 1 版 图纸.pdf".
    const fs::path copy = pathToUtf8(document) + "_folder/" + docname;
    // The leading 1 proves that the path arrived as a single argument; split at its blanks it
    // would have given a higher count.
    EXPECT_EQ(test::readBytes(record), "1\n" + copy.string() + "\n");
}

}  // namespace
}  // namespace kavrin

#endif
