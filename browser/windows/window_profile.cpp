#include "browser/windows/window_profile.h"

#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include "browser/windows/page_services.h"

namespace kavrin {

std::shared_ptr<QWebEngineProfile> createWindowProfile(PageServices& pages) {
    // A profile without a storage name is off the record: everything stays in memory.
    auto* profile = new QWebEngineProfile();
    profile->setHttpAcceptLanguage(QString::fromLatin1(kAcceptLanguages));
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    profile->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    profile->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    profile->settings()->setAttribute(QWebEngineSettings::PrintElementBackgrounds, false);
    pages.configureProfile(profile);
    // Pages must be gone before their profile; the windows release pages first.
    return std::shared_ptr<QWebEngineProfile>(profile,
                                              [](QWebEngineProfile* p) { p->deleteLater(); });
}

}  // namespace kavrin
