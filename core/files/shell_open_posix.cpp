/*
 * Opens a file by starting xdg-open through runAndCapture without waiting for it; the path is an
 * argument of its own, so blanks in it need no quoting.
 */
#include "core/files/shell_open.h"
#include "core/system/atomic_file.h"
#include "core/system/run_capture.h"
#include "core/system/utf8_path.h"

namespace kavrin {

namespace {

class XdgOpener : public ShellOpener {
public:
    void open(const std::filesystem::path& file) override {
        std::string ignored;
        runAndCapture({"xdg-open", pathToUtf8(file)}, ignored, 1, /*waitAndCapture=*/false);
    }
};

}  // namespace

ShellOpener& systemShellOpener() {
    static XdgOpener opener;
    return opener;
}

}  // namespace kavrin
