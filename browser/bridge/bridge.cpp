/*
 * Wires together the parts through which web pages reach the page API, and connects them to web
 * engine profiles and pages. The scheme handler, the request interceptor and the prompt channel
 * all lead to the same m_calls object.
 */
#include "browser/bridge/bridge.h"

#include <QWebEngineProfile>

#include "browser/bridge/mime_type_judge.h"

namespace kavrin {

Bridge::Bridge(PageParts parts, WindowRegistry& windows, DocumentWindows& documents)
    : m_pageScripts(m_pages),
      m_commands(windows, m_frameScripts, documents),
      m_api(withWindows(std::move(parts), &m_commands)),
      m_dispatcher(m_api),
      m_calls(m_api, m_dispatcher),
      m_channel(m_calls),
      m_scheme(m_calls, m_pages, m_frameScripts),
      m_beacon(m_calls, m_pages) {}

// The window commands always replace whatever the caller put in, while the MIME types are filled
// in only if missing.
PageParts Bridge::withWindows(PageParts parts, WindowCommands* windows) {
    parts.windows = windows;
    if (!parts.types) {
        parts.types = &systemMimeTypes();
    }
    return parts;
}

void Bridge::configureProfile(QWebEngineProfile* profile) {
    // The profile takes no ownership of either object, so this bridge must outlive its use of
    // them.
    profile->installUrlSchemeHandler(kBridgeScheme, &m_scheme);
    profile->setUrlRequestInterceptor(&m_beacon);
}

namespace {

QString webOriginOf(const std::optional<Origin>& origin) {
    return origin ? QString::fromStdString(origin->webOrigin()) : QString();
}

}  // namespace

void Bridge::configurePage(KavrinPage* page) {
    m_pageScripts.attach(page, webOriginOf(m_api.dashboard().get()));
}

// The dashboard origin is read afresh for each navigation, so a change made since configurePage()
// takes effect here.
void Bridge::prepareNavigation(KavrinPage* page, const QUrl& url) {
    m_pageScripts.update(page, webOriginOf(m_api.dashboard().get()), url);
}

bool Bridge::answerPrompt(KavrinPage* page, const QUrl& securityOrigin, const QString& message,
                          const QString& value, QString* result) {
    return m_channel.handlePrompt(page, securityOrigin, message, value, result);
}

std::optional<Origin> Bridge::dashboardOrigin() const {
    return m_api.dashboard().get();
}

}  // namespace kavrin
