#include "browser/startup/browser_application.h"

#include <QApplication>
#include <QWebEngineProfile>

#include "browser/appwindows/main_window.h"
#include "browser/appwindows/viewer_window.h"
#include "browser/bridge/bridge_scheme.h"
#include "browser/bridge/browser_window_commands.h"
#include "browser/startup/engine_setup.h"
#include "browser/windows/browser_window.h"
#include "browser/windows/window_registry.h"
#include "common/qt/chinese_translations.h"
#include "core/api/dashboard_origin.h"
#include "core/api/hxapi.h"
#include "core/api/param_bag.h"
#include "core/settings/start_address.h"

namespace kavrin {

int runBrowserApplication(int argc, char** argv, const ParamBag& params) {
    gIsDebug = params.iGetProp("isDebug") == 2;
    gIsShowMenu = params.iGetProp("isShowMenu") == 2;
    const StartAddress start = getStartUrl(params, gIsDebug);
    const auto origin = Origin::fromUrl(start.url);
    setDashboardOrigin(origin);
    prepareEngineEnvironment(origin ? QList<int>{origin->port} : QList<int>{});
    redirectEngineLog({params.sGetProp("upass")});

    registerBridgeScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(kApplicationTitle));
    installChineseTranslations(app);
    installBridge();

    auto* mainForm = new MainWindow(params);
    windowRegistry().setMainForm(mainForm);
    browserWindowCommands().relayFileUrl = [mainForm =
                                                QPointer<MainWindow>(mainForm)](const Json& entry) {
        if (mainForm) {
            mainForm->afterGetFileUrl(entry);
        }
    };
    browserWindowCommands().openDocBrowser = &openDocBrowser;
    QObject::connect(mainForm, &QObject::destroyed, &app, &QCoreApplication::quit);
    mainForm->show();
    return app.exec();
}

}  // namespace kavrin
