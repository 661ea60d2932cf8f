#include "browser_application.h"

#include <QApplication>
#include <QWebEngineProfile>

#include "bridge_scheme.h"
#include "browser_window.h"
#include "browser_window_commands.h"
#include "common/qt/chinese_translations.h"
#include "dashboard_origin.h"
#include "engine_setup.h"
#include "ent_clas.h"
#include "hxapi.h"
#include "main_window.h"
#include "start_address.h"
#include "viewer_window.h"
#include "window_registry.h"

namespace kavrin {

int runBrowserApplication(int argc, char** argv, const TEntClas& params) {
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
