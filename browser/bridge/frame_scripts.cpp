#include "browser/bridge/frame_scripts.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <QWebEngineScript>

#include "browser/bridge/bridge_scheme.h"
#include "browser/windows/kavrin_page.h"

namespace kavrin {

namespace {

// A script that no frame fetched (the frame went away first) is dropped after this long.
constexpr int kUnclaimedMs = 60000;

QHash<QString, QString>& waiting() {
    static QHash<QString, QString> scripts;
    return scripts;
}

// Run in the main frame's isolated world: finds the frame and gives it the script element;
// true when a frame had the name.
QString placementScript(const QString& frameName, const QString& address) {
    const QString args = QString::fromUtf8(
        QJsonDocument(QJsonArray{frameName, address}).toJson(QJsonDocument::Compact));
    return QStringLiteral(
               "(function(a){var n=a[0],u=a[1];"
               "function find(w){for(var i=0;i<w.frames.length;i++){try{var f=w.frames[i];"
               "if(f.name===n)return f;var r=find(f);if(r)return r;}catch(e){}}return null;}"
               "var t=find(window);if(!t)return false;var d=t.document;"
               "var s=d.createElement('script');s.async=false;s.src=u;"
               "s.onload=s.onerror=function(){s.remove();};"
               "(d.head||d.documentElement||d).appendChild(s);return true;})(%1)")
        .arg(args);
}

}  // namespace

void runInNamedFrame(KavrinPage* page, const QString& frameName, const QString& script) {
    const QString id = QUuid::createUuid().toString(QUuid::Id128);
    waiting().insert(id, script);
    QTimer::singleShot(kUnclaimedMs, [id] { waiting().remove(id); });
    const QString address = QStringLiteral("%1://exec/%2").arg(kBridgeScheme, id);
    const QPointer<KavrinPage> target(page);
    page->runJavaScript(placementScript(frameName, address), QWebEngineScript::ApplicationWorld,
                        [target, id](const QVariant& placed) {
                            if (placed.toBool()) {
                                return;
                            }
                            const auto text = takeFrameScript(id);
                            if (target && text) {
                                target->runJavaScript(*text);
                            }
                        });
}

std::optional<QString> takeFrameScript(const QString& id) {
    const auto it = waiting().find(id);
    if (it == waiting().end()) {
        return std::nullopt;
    }
    QString script = std::move(it.value());
    waiting().erase(it);
    return script;
}

}  // namespace kavrin
