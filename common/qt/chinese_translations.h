// The toolkit's and the browser engine's own texts (standard buttons, file dialogs, the engine's
// menu entries) in Simplified Chinese, as the rest of the user interface. Catalogues that are not
// installed leave the toolkit's defaults.
#pragma once

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace kavrin {

inline void installChineseTranslations(QCoreApplication& application) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* catalogue : {"qtbase_zh_CN", "qtwebengine_zh_CN"}) {
        auto* translator = new QTranslator(&application);
        if (translator->load(QString::fromLatin1(catalogue), folder)) {
            QCoreApplication::installTranslator(translator);
        } else {
            delete translator;
        }
    }
}

}  // namespace kavrin
