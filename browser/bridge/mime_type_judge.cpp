/*
 * Decides whether a document would run when opened by asking the MIME database about its name and
 * its first bytes, together and apart. One running type among the answers is enough.
 */
#include "browser/bridge/mime_type_judge.h"

#include <QByteArray>
#include <QMimeDatabase>
#include <QString>

namespace kavrin {

namespace {

// The types that run, and every type that derives from one of them.
constexpr const char* kRunningTypes[] = {
    "application/x-executable",
    "application/x-sharedlib",
    "application/x-shellscript",
    "application/x-desktop",
    "application/x-ms-dos-executable",
    "application/x-msdownload",
    "application/x-msi",
    "application/x-ms-shortcut",
    "application/x-mswinurl",
    "application/x-java-jnlp-file",
    "application/x-java-archive",
    "application/x-java",
    "application/x-bat",
    "application/x-ms-ne-executable",
};

bool runs(const QMimeType& type) {
    for (const char* name : kRunningTypes) {
        // inherits() is also true for the type itself, so the list needs no separate test for
        // equality.
        if (type.inherits(QString::fromLatin1(name))) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool MimeTypeJudge::isExecutable(const std::string& name, const std::string& head) const {
    // QMimeDatabase is safe to use from any thread.
    const QMimeDatabase types;
    const QString fileName = QString::fromStdString(name);
    const QByteArray data = QByteArray::fromStdString(head);
    if (runs(types.mimeTypeForFileNameAndData(fileName, data))) {
        return true;
    }
    // Several types can claim one file name, and the combined lookup above settles on a single
    // one, so each candidate is tested.
    for (const QMimeType& type : types.mimeTypesForFileName(fileName)) {
        if (runs(type)) {
            return true;
        }
    }
    // Content alone counts too: "notes.txt" that begins with "#!/bin/sh" is plain text by name but
    // a shell script by its data.
    return runs(types.mimeTypeForData(data));
}

const MimeTypeJudge& systemMimeTypes() {
    static const MimeTypeJudge judge;
    return judge;
}

}  // namespace kavrin
