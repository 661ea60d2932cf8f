// hxKavrinInstall: installs the browser program from the payload it carries.
#include <QApplication>

#include "common/qt/chinese_translations.h"
#include "common/qt/ui_font.h"
#include "core/system/atomic_file.h"
#include "core/system/system_info.h"
#include "core/system/utf8_path.h"
#include "installer/install_window.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    kavrin::installChineseTranslations(application);
    kavrin::useOneSansFace();
    // Built after the translation and font calls, so both are in place when its controls are
    // created. Declared after the application, it is also destroyed before it, as Qt widgets
    // require.
    kavrin::installer::InstallWindow window(kavrin::pathFromUtf8(kavrin::exePath()));
    window.show();
    return application.exec();
}
