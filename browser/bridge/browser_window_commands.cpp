#include "browser/bridge/browser_window_commands.h"

#include <QCoreApplication>
#include <QMessageBox>

#include "browser/bridge/frame_scripts.h"
#include "browser/bridge/gui_call.h"
#include "browser/windows/browser_window.h"
#include "browser/windows/kavrin_page.h"
#include "browser/windows/window_registry.h"
#include "core/text/result.h"

namespace kavrin {

void BrowserWindowCommands::execScript(const std::string& name, const std::string& script,
                                       const std::string& frameName) {
    QPointer<BrowserWindow> target;
    if (name == "root") {
        target = qobject_cast<BrowserWindow*>(windowRegistry().mainForm());
    } else {
        target = windowRegistry().windowNamed(QString::fromStdString(name));
    }
    if (!target) {
        throw OperationError("名称为“" + name + "”的窗口不存在");
    }
    const bool started = runOnGui([&] {
        if (!target || !target->browserExists()) {
            return false;
        }
        if (frameName.empty()) {
            target->executeScript(QString::fromStdString(script));
        } else {
            runInNamedFrame(target->page(), QString::fromStdString(frameName),
                            QString::fromStdString(script));
        }
        return true;
    });
    if (!started) {
        throw OperationError("名称为“" + name + "”的窗口尚未就绪");
    }
}

void BrowserWindowCommands::showDocBrowser(const Json& request) {
    if (!openDocBrowser) {
        throw OperationError("文档浏览窗口不可用");
    }
    runOnGui([&] { openDocBrowser(request); });
}

void BrowserWindowCommands::afterGetFileUrl(const Json& entry) {
    if (relayFileUrl) {
        runOnGui([&] { relayFileUrl(entry); });
    }
}

void BrowserWindowCommands::exitApp() {
    QMetaObject::invokeMethod(
        qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void BrowserWindowCommands::showInfoBox(const std::string& text, const std::string& caption) {
    runOnGui([&] {
        QMessageBox::information(nullptr, QString::fromStdString(caption),
                                 QString::fromStdString(text));
    });
}

}  // namespace kavrin
