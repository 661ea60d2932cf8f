#include "engine_setup.h"

#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "system_info.h"

namespace kavrin {

bool gIsDebug = false;
bool gIsShowMenu = false;

namespace {
ProfileConfigurator gConfigurator = nullptr;
}

QStringList engineSwitches(const QString& programFolder, const QList<int>& dashboardPorts) {
    QStringList ports{QStringLiteral("10080")};
    for (int port : dashboardPorts) {
        if (!ports.contains(QString::number(port))) {
            ports << QString::number(port);
        }
    }
    return {
        QStringLiteral("--disable-web-security"),
        QStringLiteral("--ignore-urlfetcher-cert-requests"),
        QStringLiteral("--lang=%1").arg(kEngineLocale),
        QStringLiteral("--enable-logging"),
        QStringLiteral("--log-file=%1%2").arg(programFolder, kEngineLogName),
        QStringLiteral("--log-level=0"),
        QStringLiteral("--v=1"),
        QStringLiteral("--explicitly-allowed-ports=%1").arg(ports.join(QLatin1Char(','))),
    };
}

void prepareEngineEnvironment(const QList<int>& dashboardPorts) {
    const QString folder = QString::fromStdString(exeFolder());
    QStringList switches = engineSwitches(folder, dashboardPorts);
    // Switches already given from outside (for example by a developer) are kept.
    if (const char* existing = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS"); existing && *existing) {
        switches.prepend(QString::fromLocal8Bit(existing));
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", switches.join(QLatin1Char(' ')).toLocal8Bit());
    // Every engine subprocess runs this program's own executable.
    qputenv("QTWEBENGINEPROCESS_PATH", QByteArray::fromStdString(exePath()));
}

void redirectEngineLog() {
    const std::string path = exeFolder() + kEngineLogName;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
}

void setProfileConfigurator(ProfileConfigurator configurator) {
    gConfigurator = configurator;
}

std::shared_ptr<QWebEngineProfile> createWindowProfile() {
    // A profile without a storage name is off the record: everything stays in memory.
    auto* profile = new QWebEngineProfile();
    profile->setHttpAcceptLanguage(QString::fromLatin1(kAcceptLanguages));
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    profile->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    profile->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    profile->settings()->setAttribute(QWebEngineSettings::PrintElementBackgrounds, false);
    if (gConfigurator) {
        gConfigurator(profile);
    }
    // Pages must be gone before their profile; the windows release pages first.
    return std::shared_ptr<QWebEngineProfile>(profile,
                                              [](QWebEngineProfile* p) { p->deleteLater(); });
}

}  // namespace kavrin
