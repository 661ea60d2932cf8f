/*
 * Builds the page script from an embedded template and registers it with a page, to run in the
 * page's own world in every frame as each document is created.
 */
#include "browser/bridge/hxapi_msg.h"

#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "browser/bridge/bridge_pages.h"
#include "browser/windows/kavrin_page.h"
#include "core/api/page_api.h"
#include "hxapi_page_js.h"

namespace kavrin {

QString THXApiMsg::marker() {
    return QStringLiteral("\u0001hxapi\u0001");
}

QString THXApiMsg::pageScript(const QString& token) {
    // The function list is the same for all pages, so it is filled in once and kept for the life
    // of the process.
    static const QString source =
        QString::fromUtf8(kPageScriptSource)
            .replace(QStringLiteral("@@FUNCTIONS@@"),
                     QString::fromStdString(PageApi::pageFunctionsJson()));
    // The replacement works on a copy; the shared source must keep its token placeholder for the
    // next page.
    return QString(source).replace(QStringLiteral("@@TOKEN@@"), token);
}

void THXApiMsg::attachPage(KavrinPage* page) {
    QWebEngineScript script;
    script.setName(QStringLiteral("hxapi"));
    script.setSourceCode(pageScript(BridgePages::add(page)));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    page->scripts().insert(script);
}

}  // namespace kavrin
