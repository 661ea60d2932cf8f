/*
 * Wraps Qt's directory dialog, whose empty result means the user cancelled, and converts Qt's
 * forward slashes to the platform's separators.
 */
#include "installer/select_folder.h"

#include <QDir>
#include <QFileDialog>

namespace kavrin::installer {

bool selectFolder(QWidget* owner, const QString& title, QString& path) {
    const QString chosen =
        QFileDialog::getExistingDirectory(owner, title, QString(), QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty()) {
        return false;
    }
    path = QDir::toNativeSeparators(chosen);
    return true;
}

}  // namespace kavrin::installer
