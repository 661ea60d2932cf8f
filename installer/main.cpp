// hxKavrinInstall: installs the browser program from the payload it carries.
#include <QApplication>

#include "atomic_file.h"
#include "common/qt/chinese_translations.h"
#include "hxKavrinInstallFrm.h"
#include "system_info.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    kavrin::installChineseTranslations(application);
    kavrin::installer::ThxKavrinInstallForm form(kavrin::pathFromUtf8(kavrin::exePath()));
    form.show();
    return application.exec();
}
