/*
 * Keeps two scripts in a page's collection: the bridge's page script, made for one web origin and
 * one token, and the frame agent. attach() registers the page and installs both; update() renews
 * them when the main frame's address or the web origin changes. The origin is part of the page
 * script's name, which is how update() tells a current script from a stale one. Changes reach only
 * documents created afterwards.
 */
#include "browser/bridge/page_script.h"

#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "browser/bridge/bridge_pages.h"
#include "browser/bridge/frame_scripts.h"
#include "browser/windows/kavrin_page.h"
#include "core/api/envelope.h"
#include "core/api/page_api.h"
#include "core/origin/bridge_access.h"
#include "hxapi_page_js.h"

namespace kavrin {

namespace {

// The page script's name tells the origin it was made for.
QString pageScriptName(const QString& webOrigin) {
    return QStringLiteral("hxapi ") + webOrigin;
}

void insertPageScript(KavrinPage* page, const QString& token, const QString& webOrigin) {
    QWebEngineScript script;
    script.setName(pageScriptName(webOrigin));
    script.setSourceCode(pageScriptSource(token, webOrigin));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    page->scripts().insert(script);
}

}  // namespace

QString bridgeCallMarker() {
    return QStringLiteral("\u0001hxapi\u0001");
}

QString pageScriptSource(const QString& token, const QString& webOrigin) {
    // These two values are the same for every page, so they are filled in once; token and origin
    // go into a copy on each call.
    static const QString source =
        QString::fromUtf8(kPageScriptSource)
            .replace(QStringLiteral("@@FUNCTIONS@@"),
                     QString::fromStdString(PageApi::pageFunctionsJson()))
            .replace(QStringLiteral("@@LARGEST@@"), QString::number(kLargestCallText));
    // Origins and tokens are plain ASCII without quotes; anything else makes no origin match.
    QString origin = webOrigin;
    // The accepted range 0x21 to 0x7e leaves out the space (0x20) and control characters. An empty
    // origin passes unchanged.
    for (const QChar c : webOrigin) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7e || c == u'\'' || c == u'\\') {
            origin = QStringLiteral("null:none");
            break;
        }
    }
    // The origin goes in last, so nothing in its text can be taken for another placeholder.
    return QString(source)
        .replace(QStringLiteral("@@TOKEN@@"), token)
        .replace(QStringLiteral("@@ORIGIN@@"), origin);
}

void PageScripts::attach(KavrinPage* page, const QString& webOrigin) {
    insertPageScript(page, m_tokens.add(page), webOrigin);
    // An empty address excludes no document, so the agent runs everywhere until update() names the
    // main frame's address.
    FrameScripts::placeAgent(page->scripts(), QUrl());
}

void PageScripts::update(KavrinPage* page, const QString& webOrigin, const QUrl& mainFrameUrl) {
    QWebEngineScriptCollection& scripts = page->scripts();
    // This comes before the early returns because the main frame's address can change while the
    // origin stays the same.
    FrameScripts::placeAgent(scripts, mainFrameUrl);
    if (!scripts.find(pageScriptName(webOrigin)).isEmpty()) {
        return;
    }
    // The page keeps its token, so documents that still run the old script remain known. A page
    // that was never attached has none and gets no page script.
    const QString token = m_tokens.tokenOf(page);
    if (token.isEmpty()) {
        return;
    }
    // toList() returns a separate list, so removing from the collection does not disturb the loop.
    // The trailing space in the prefix belongs to the naming scheme of pageScriptName(), and the
    // two must stay in step.
    for (const QWebEngineScript& old : scripts.toList()) {
        if (old.name().startsWith(QStringLiteral("hxapi "))) {
            scripts.remove(old);
        }
    }
    insertPageScript(page, token, webOrigin);
}

}  // namespace kavrin
