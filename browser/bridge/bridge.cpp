#include "browser/bridge/bridge.h"

#include <QWebEngineProfile>

#include "browser/bridge/bridge_channel.h"
#include "browser/bridge/hxapi_msg.h"
#include "browser/bridge/mime_type_judge.h"

namespace kavrin {

Bridge::Bridge(PageParts parts)
    : m_api(withWindows(std::move(parts), &m_commands)),
      m_dispatcher(m_api),
      m_calls(m_api, m_dispatcher),
      m_scheme(m_calls),
      m_beacon(m_calls) {}

PageParts Bridge::withWindows(PageParts parts, WindowCommands* windows) {
    parts.windows = windows;
    if (!parts.types) {
        parts.types = &systemMimeTypes();
    }
    return parts;
}

void Bridge::configureProfile(QWebEngineProfile* profile) {
    profile->installUrlSchemeHandler(kBridgeScheme, &m_scheme);
    profile->setUrlRequestInterceptor(&m_beacon);
}

namespace {

QString webOriginOf(const std::optional<Origin>& origin) {
    return origin ? QString::fromStdString(origin->webOrigin()) : QString();
}

}  // namespace

void Bridge::configurePage(KavrinPage* page) {
    THXApiMsg::attachPage(page, webOriginOf(m_api.dashboard().get()));
}

void Bridge::prepareNavigation(KavrinPage* page) {
    THXApiMsg::updatePage(page, webOriginOf(m_api.dashboard().get()));
}

bool Bridge::answerPrompt(KavrinPage* page, const QUrl& securityOrigin, const QString& message,
                          const QString& value, QString* result) {
    return BridgeChannel::handlePrompt(m_calls, page, securityOrigin, message, value, result);
}

std::optional<Origin> Bridge::dashboardOrigin() const {
    return m_api.dashboard().get();
}

}  // namespace kavrin
