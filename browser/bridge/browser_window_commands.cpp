/*
 * Carries out window commands that may arrive on another thread by passing the work to the window
 * thread through runOnGui(). Most of them block the caller until the work is done, and an
 * exception thrown there reaches the caller; exitApp() alone only queues its work.
 */
#include "browser/bridge/browser_window_commands.h"

#include <QCoreApplication>
#include <QMessageBox>

#include "browser/bridge/document_windows.h"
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
        // The cast gives null when the main window is not a BrowserWindow, which then counts as a
        // window that does not exist.
        target = qobject_cast<BrowserWindow*>(m_windows.mainWindow());
    } else {
        target = m_windows.windowNamed(QString::fromStdString(name));
    }
    if (!target) {
        throw OperationError("名称为“" + name + "”的窗口不存在");
    }
    const bool started = runOnGui([&] {
        // The window can close between the lookup and this point, so the guarded pointer is tested
        // again on the window thread. False becomes the "not ready" error below, thrown on the
        // caller's thread.
        if (!target || !target->browserExists()) {
            return false;
        }
        if (frameName.empty()) {
            target->executeScript(QString::fromStdString(script));
        } else {
            m_frameScripts.runInNamedFrame(target->page(), QString::fromStdString(frameName),
                                           QString::fromStdString(script));
        }
        return true;
    });
    if (!started) {
        throw OperationError("名称为“" + name + "”的窗口尚未就绪");
    }
}

void BrowserWindowCommands::showDocBrowser(const Json& request) {
    runOnGui([&] { m_documents.openDocBrowser(request); });
}

void BrowserWindowCommands::afterGetFileUrl(const Json& entry) {
    runOnGui([&] { m_documents.relayFileUrl(entry); });
}

void BrowserWindowCommands::exitApp() {
    // Queued even when called on the window thread, so the command returns before the event loop
    // is told to end.
    QMetaObject::invokeMethod(
        qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void BrowserWindowCommands::showInfoBox(const std::string& text, const std::string& caption) {
    // The box runs its own event loop, so the caller waits until the user closes it while other
    // windows still get their events.
    runOnGui([&] {
        QMessageBox::information(nullptr, QString::fromStdString(caption),
                                 QString::fromStdString(text));
    });
}

}  // namespace kavrin
