// hxKavrinInstall: installs the browser program from the payload it carries.
// windows.h comes first: the other Windows headers rely on it.
#include <windows.h>

#include "core/files/utf8_path.h"
#include "core/store/atomic_file.h"
#include "core/system/system_info.h"
#include "installer/install_window_win32.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    using kavrin::installer::InstallerResources;
    kavrin::installer::InstallWindow window(kavrin::pathFromUtf8(kavrin::exePath()),
                                            InstallerResources::ofRunningProgram());
    if (!window.create(instance, showCommand)) {
        return 1;
    }
    return window.run();
}
