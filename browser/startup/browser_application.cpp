#include "browser/startup/browser_application.h"

#include <QApplication>
#include <QWebEngineProfile>

#include "browser/app/browser_app.h"
#include "browser/appwindows/download_windows.h"
#include "browser/appwindows/main_window.h"
#include "browser/appwindows/screen_inhibitor_x11.h"
#include "browser/appwindows/screen_keeping_hook.h"
#include "browser/bridge/bridge_scheme.h"
#include "browser/startup/engine_setup.h"
#include "browser/startup/update_runner.h"
#include "browser/startup/watchman_beat.h"
#include "common/qt/chinese_translations.h"
#include "common/qt/ui_font.h"
#include "core/api/page_api.h"
#include "core/settings/start_address.h"
#include "core/system/command_line.h"

namespace kavrin {

int runBrowserApplication(int argc, char** argv, const CommandLine& commandLine) {
    // The channel to the watchman, taken before any engine process could inherit it.
    BeatSender watchman = BeatSender::fromEnvironment();
    const BrowserOptions options = BrowserOptions::fromCommandLine(commandLine);
    // The browser side, with the page API's parts below the program folder. Never destroyed: a
    // call may still be running when the program ends.
    PageParts parts = PageParts::forProgram(nullptr);
    parts.display = &downloadWindows();  // long downloads show their progress
    auto* browser = new BrowserApp(std::move(parts), options);
    PageApi& api = browser->api();
    const StartAddress start = getStartUrl(commandLine, options.isDebug, api.store());
    const auto origin = Origin::fromUrl(start.url);
    api.dashboard().set(origin);
    prepareEngineEnvironment(origin ? QList<int>{origin->port} : QList<int>{});
    redirectEngineLog({commandLine.password});

    registerBridgeScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(kApplicationTitle));
    {
        const FontDatabaseFill fonts;  // while the engine starts
        startEngine();
    }
    installChineseTranslations(app);
    useOneSansFace();

    auto* mainWindow = new MainWindow(*browser, start);
    browser->windows().setMainWindow(mainWindow);
    QObject::connect(mainWindow, &QObject::destroyed, &app, &QCoreApplication::quit);
    WatchmanBeat watchmanBeat(std::move(watchman),
                              [&api] { return api.cache().downloadsRunning(); });
    ScreenKeepingHook screenKeeping(mainWindow, makeDesktopScreenInhibitor(),
                                    commandLine.keepScreenOn);
    // The first dashboard load proves this version to its watchman, and starts update checks.
    UpdateRunner updates(api, commandLine);
    QObject::connect(mainWindow, &BrowserWindow::loadFinished, &watchmanBeat,
                     &WatchmanBeat::sayDashboardLoaded);
    QObject::connect(mainWindow, &BrowserWindow::loadFinished, &updates,
                     &UpdateRunner::dashboardLoaded);
    QObject::connect(&updates, &UpdateRunner::versionStaged, &watchmanBeat,
                     &WatchmanBeat::sayVersionStaged);
    mainWindow->show();
    const int code = app.exec();
    watchmanBeat.sayEnding();
    return code;
}

}  // namespace kavrin
