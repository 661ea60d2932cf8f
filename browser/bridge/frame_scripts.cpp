#include "browser/bridge/frame_scripts.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "browser/bridge/bridge_scheme.h"
#include "browser/windows/kavrin_page.h"

namespace kavrin {

namespace {

// A script that no frame fetched (the frame went away first) is dropped after this long.
constexpr int kUnclaimedMs = 60000;

// The order a frame agent takes: the id of a waiting script.
constexpr const char* kOrderMember = "\\u0001hxapi\\u0001run";

// Run in the main frame's isolated world: finds the frame (by its own name where it is of this
// origin, through its parent's named frames otherwise) and has the script element placed in it;
// true when a frame had the name.
QString placementScript(const QString& frameName, const QString& id) {
    const QString args = QString::fromUtf8(
        QJsonDocument(
            QJsonArray{frameName, QStringLiteral("%1://exec/%2").arg(kBridgeScheme, id), id})
            .toJson(QJsonDocument::Compact));
    return QStringLiteral(
               "(function(a){var n=a[0],u=a[1],id=a[2];"
               "function named(w,f){try{return f.name===n;}catch(e){}"
               "try{return w[n]===f;}catch(e){return false;}}"
               "function find(w){for(var i=0;i<w.frames.length;i++){var f=w.frames[i];"
               "if(named(w,f))return f;var r=find(f);if(r)return r;}return null;}"
               "var t=find(window);if(!t)return false;var d=null;"
               "try{d=t.document;}catch(e){}"
               "if(!d){var o={};o['%1']=id;t.postMessage(o,'*');return true;}"
               "var s=d.createElement('script');s.async=false;s.src=u;"
               "s.onload=s.onerror=function(){s.remove();};"
               "(d.head||d.documentElement||d).appendChild(s);return true;})(%2)")
        .arg(QLatin1String(kOrderMember), args);
}

// Every frame's agent: an order from the main frame's isolated world places the script it names.
QString agentSource() {
    return QStringLiteral(
               "(function(){var k='%1';if(window===window.top)return;"
               "window.addEventListener('message',function(e){var d=e.data;"
               "if(e.source!==window.top||!d||typeof d!=='object'||"
               "typeof d[k]!=='string'||!/^[0-9a-f]{32}$/.test(d[k]))return;"
               "var s=document.createElement('script');s.async=false;s.src='%2://exec/'+d[k];"
               "s.onload=s.onerror=function(){s.remove();};"
               "(document.head||document.documentElement||document).appendChild(s);},true);})()")
        .arg(QLatin1String(kOrderMember), QLatin1String(kBridgeScheme));
}

// The engine's user script header that keeps the agent out of the documents at the main frame's
// own address: the main frame's, and a frame's that loads the page again. They share the main
// frame's origin, and the main frame places scripts in them itself (all but a sandboxed frame at
// that very address, which has an origin of its own). A '*' is a wildcard there and could match
// documents elsewhere, so such an address, like any address other than a web page's, keeps the
// agent everywhere.
QString agentExclusion(const QUrl& mainFrameUrl) {
    const QString address = mainFrameUrl.toString(QUrl::FullyEncoded);
    const bool web = mainFrameUrl.scheme() == QLatin1String("http") ||
                     mainFrameUrl.scheme() == QLatin1String("https");
    if (!web || address.contains(QLatin1Char('*'))) {
        return QString();
    }
    return QStringLiteral("// ==UserScript==\n// @exclude %1\n// ==/UserScript==\n").arg(address);
}

}  // namespace

void FrameScripts::runInNamedFrame(KavrinPage* page, const QString& frameName,
                                   const QString& script) {
    const QString id = QUuid::createUuid().toString(QUuid::Id128);
    m_waiting.insert(id, script);
    QTimer::singleShot(kUnclaimedMs, &m_timers, [this, id] { m_waiting.remove(id); });
    const QPointer<KavrinPage> target(page);
    page->runJavaScript(placementScript(frameName, id), QWebEngineScript::ApplicationWorld,
                        [this, target, id](const QVariant& placed) {
                            if (placed.toBool()) {
                                return;
                            }
                            const auto text = take(id);
                            if (target && text) {
                                target->runJavaScript(*text);
                            }
                        });
}

void FrameScripts::placeAgent(QWebEngineScriptCollection& scripts, const QUrl& mainFrameUrl) {
    QWebEngineScript agent;
    agent.setName(QStringLiteral("frame agent"));
    agent.setSourceCode(agentExclusion(mainFrameUrl) + agentSource());
    agent.setInjectionPoint(QWebEngineScript::DocumentCreation);
    agent.setWorldId(QWebEngineScript::ApplicationWorld);
    agent.setRunsOnSubFrames(true);
    const QList<QWebEngineScript> placed = scripts.find(agent.name());
    if (placed.size() == 1 && placed.front().sourceCode() == agent.sourceCode()) {
        return;
    }
    for (const QWebEngineScript& old : placed) {
        scripts.remove(old);
    }
    scripts.insert(agent);
}

std::optional<QString> FrameScripts::take(const QString& id) {
    const auto it = m_waiting.find(id);
    if (it == m_waiting.end()) {
        return std::nullopt;
    }
    QString script = std::move(it.value());
    m_waiting.erase(it);
    return script;
}

}  // namespace kavrin
