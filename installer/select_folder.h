// Letting the user pick a folder.
#pragma once

#include <QString>

class QWidget;

namespace kavrin::installer {

// Opens the folder browser owned by `owner` with `title`, no folder preselected. When the user
// confirms a folder, `path` receives it and the result is true; otherwise `path` stays as it was.
bool selectFolder(QWidget* owner, const QString& title, QString& path);

}  // namespace kavrin::installer
