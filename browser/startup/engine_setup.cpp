#include "browser/startup/engine_setup.h"

#include <fcntl.h>
#include <unistd.h>

#include <QWebEngineProfile>
#include <cstdlib>
#include <thread>

#include "core/system/system_info.h"
#include "core/text/log_redactor.h"

namespace kavrin {

QStringList engineSwitches(const QString& logFolder, const QList<int>& dashboardPorts,
                           bool verboseLog) {
    QStringList ports{QStringLiteral("10080")};
    for (int port : dashboardPorts) {
        // A port already listed is not added again: dashboard ports 10080 and 8443 give
        // "10080,8443".
        if (!ports.contains(QString::number(port))) {
            ports << QString::number(port);
        }
    }
    QStringList switches{
        QStringLiteral("--ignore-urlfetcher-cert-requests"),
        QStringLiteral("--lang=%1").arg(kEngineLocale),
        QStringLiteral("--explicitly-allowed-ports=%1").arg(ports.join(QLatin1Char(','))),
    };
    if (verboseLog) {
        // Folder and file name are joined without a separator, so logFolder must end with one.
        switches << QStringLiteral("--enable-logging")
                 << QStringLiteral("--log-file=%1%2").arg(logFolder, kEngineLogName)
                 << QStringLiteral("--log-level=0") << QStringLiteral("--v=1");
    }
    return switches;
}

void prepareEngineEnvironment(const QList<int>& dashboardPorts) {
    applyEngineSwitches(dashboardPorts);
    // Every engine subprocess runs this program's own executable.
    qputenv("QTWEBENGINEPROCESS_PATH", QByteArray::fromStdString(exePath()));
    // The engine sets this variable for the graphics driver as its context starts, while other
    // threads of the start (the font database fill) read the environment. Adding a variable
    // moves the environment's table and frees the old one under those readers; a variable that
    // exists already is replaced in place.
    if (!qEnvironmentVariableIsSet(kEngineDriverVariable)) {
        qputenv(kEngineDriverVariable, "true");
    }
}

void startEngine() {
    (void)QWebEngineProfile::defaultProfile();
}

void applyEngineSwitches(const QList<int>& dashboardPorts, bool verboseLog) {
    const QString folder = QString::fromStdString(dataFolder());
    QStringList switches = engineSwitches(folder, dashboardPorts, verboseLog);
    // Switches already given from outside (for example by a developer) are kept.
    if (const char* existing = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS"); existing && *existing) {
        switches.prepend(QString::fromLocal8Bit(existing));
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", switches.join(QLatin1Char(' ')).toLocal8Bit());
}

void redirectEngineLog(const std::vector<std::string>& secrets) {
    const std::string path = dataFolder() + kEngineLogName;
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // On either early return the standard error stays as it was given.
    if (file < 0) {
        return;
    }
    int fds[2];
    if (::pipe(fds) != 0) {
        ::close(file);
        return;
    }
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    // The program's own lines still reach the standard error it was given.
    const int console = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    ::dup2(fds[1], STDERR_FILENO);  // the subprocesses inherit it
    ::close(fds[1]);
    // Lines pass through a filter on their way to the file; it ends with the process.
    std::thread([in = fds[0], file, console, redactor = LogRedactor(secrets)] {
        // Lives across reads, because one read of up to 8192 bytes can end inside a line or hold
        // several.
        LineSplitter lines;
        char buffer[8192];
        for (;;) {
            const ssize_t n = ::read(in, buffer, sizeof buffer);
            // Zero arrives only when every write end is closed, the copies held by subprocesses
            // included.
            if (n <= 0) {
                break;
            }
            for (const std::string& line :
                 lines.feed(std::string(buffer, static_cast<std::size_t>(n)))) {
                const std::string clean = redactor.redact(line);
                (void)!::write(file, clean.data(), clean.size());
                // Searching backwards from position 0 matches the prefix only at the start of the
                // line. A negative console means the original stream could not be duplicated, and
                // lines then go to the file alone.
                if (console >= 0 && clean.rfind(kProgramLinePrefix, 0) == 0) {
                    (void)!::write(console, clean.data(), clean.size());
                }
            }
        }
    }).detach();
}

}  // namespace kavrin
