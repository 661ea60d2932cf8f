// hxKavrinInstall: installs the browser program from the payload it carries.
// windows.h comes first: the other Windows headers rely on it.
#include <windows.h>

#include "core/system/atomic_file.h"
#include "core/system/system_info.h"
#include "core/system/utf8_path.h"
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
