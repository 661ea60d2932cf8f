// One sans-serif face for every widget of the toolkit (lists, dialogs, the installer), holding
// Chinese and Latin letters alike. The faces the windows name (SimSun, 宋体, Microsoft YaHei)
// are not on every system; where they are missing they stand for this face, so that Latin
// letters are not drawn in a serif face beside the pages' sans-serif. Where the face itself is
// missing (it comes with the project's install script) the toolkit keeps its defaults.
#pragma once

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <thread>

namespace kavrin {

inline constexpr const char* kUiFace = "Noto Sans CJK SC";

// Fills the toolkit's font database on a thread of its own while the object lives: with many
// fonts installed that takes tens of milliseconds, which the start spends on other work
// meanwhile. When the object has gone the database is full, and useOneSansFace finds it ready.
// The font database may be used from any thread; a caller that needs it sooner waits for it.
class FontDatabaseFill {
public:
    FontDatabaseFill() : m_thread([] { (void)QFontDatabase::families(); }) {}

private:
    std::jthread m_thread;
};

inline void useOneSansFace() {
    const QString face = QString::fromLatin1(kUiFace);
    if (!QFontDatabase::hasFamily(face)) {
        return;
    }
    for (const QString& named : {QStringLiteral("SimSun"), QStringLiteral("宋体"),
                                 QStringLiteral("Microsoft YaHei"), QStringLiteral("微软雅黑")}) {
        if (!QFontDatabase::hasFamily(named)) {
            QFont::insertSubstitution(named, face);
        }
    }
    QFont font = QApplication::font();
    font.setFamilies({face});
    QApplication::setFont(font);
}

}  // namespace kavrin
