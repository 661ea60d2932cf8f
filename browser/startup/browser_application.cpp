#include "browser_application.h"

#include <QApplication>
#include <QWebEngineProfile>

#include "bridge_scheme.h"
#include "browser_window_commands.h"
#include "cef_base_form.h"
#include "cef_forms_mgr.h"
#include "common/qt/chinese_translations.h"
#include "dashboard_origin.h"
#include "engine_setup.h"
#include "ent_clas.h"
#include "hx_main_form.h"
#include "hx_view_win_form.h"
#include "hxapi.h"
#include "start_address.h"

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

    auto* mainForm = new ThxMainForm(params);
    FormsMgr().setMainForm(mainForm);
    browserWindowCommands().relayFileUrl =
        [mainForm = QPointer<ThxMainForm>(mainForm)](const Json& entry) {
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
