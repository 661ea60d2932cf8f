#include "browser/app/browser_app.h"

#include <QCoreApplication>

#include "browser/appwindows/main_window.h"
#include "browser/appwindows/properties_dialog.h"
#include "browser/appwindows/viewer_window.h"
#include "browser/bridge/bridge.h"
#include "browser/bridge/document_windows.h"

namespace kavrin {

namespace {

// The application windows the page API's commands reach: viewers of this app, and its main
// window's relay.
class AppDocumentWindows final : public DocumentWindows {
public:
    explicit AppDocumentWindows(BrowserApp& app) : m_app(app) {}

    void openDocBrowser(const Json& request) override { kavrin::openDocBrowser(m_app, request); }
    void relayFileUrl(const Json& entry) override {
        if (auto* main = qobject_cast<MainWindow*>(m_app.windows().mainWindow())) {
            main->afterGetFileUrl(entry);
        }
    }

private:
    BrowserApp& m_app;
};

}  // namespace

BrowserApp::BrowserApp(PageParts parts, BrowserOptions options, const PageServicesFront& front)
    : m_options(options),
      m_documents(std::make_unique<AppDocumentWindows>(*this)),
      m_bridge(std::make_unique<Bridge>(std::move(parts), m_windows, *m_documents)),
      m_front(front ? front(*m_bridge) : nullptr),
      m_pageServices(m_front ? m_front.get() : m_bridge.get()) {}

BrowserApp::~BrowserApp() {
    delete m_properties.data();
}

PageApi& BrowserApp::api() {
    return m_bridge->api();
}

PropertiesDialog& BrowserApp::propertiesDialog() {
    if (!m_properties) {
        m_properties = new PropertiesDialog(m_windows);
        // The program's app is never destroyed: its dialog goes when the application ends.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, m_properties.data(),
                         &QObject::deleteLater);
    }
    return *m_properties;
}

}  // namespace kavrin
