// BrowserApp: the browser side of the program as one object. It owns the page API's bridge
// (with the pages' tokens and the scripts waiting for named frames), the registry of every
// browser window with the document viewers in it, the window options and the document
// properties dialog. Every window and page is handed it by its constructor; nothing reaches it
// any other way. Window thread, except where a part says otherwise.
#pragma once

#include <QPointer>
#include <functional>
#include <memory>

#include "browser/windows/browser_options.h"
#include "browser/windows/page_services.h"
#include "browser/windows/window_registry.h"

namespace kavrin {

class Bridge;
class DocumentWindows;
class PageApi;
class PropertiesDialog;
struct PageParts;

class BrowserApp {
public:
    // What the windows' pages talk to in front of the bridge, made from it (a benchmark puts a
    // channel of its own there); none: the bridge itself.
    using PageServicesFront = std::function<std::unique_ptr<PageServices>(PageServices& bridge)>;

    // The page API of `parts`, whose windows are this app's. registerBridgeScheme() must have
    // run before the application object was created.
    BrowserApp(PageParts parts, BrowserOptions options, const PageServicesFront& front = {});
    // Every window of the app must be gone first. The program never destroys its app: a call
    // may still be running when it ends (see BridgeDispatcher).
    ~BrowserApp();
    BrowserApp(const BrowserApp&) = delete;
    BrowserApp& operator=(const BrowserApp&) = delete;

    Bridge& bridge() { return *m_bridge; }
    PageApi& api();
    PageServices& pageServices() { return *m_pageServices; }
    WindowRegistry& windows() { return m_windows; }
    const BrowserOptions& options() const { return m_options; }
    // The document properties dialog, created on first use; closing it only hides it.
    PropertiesDialog& propertiesDialog();

private:
    BrowserOptions m_options;
    WindowRegistry m_windows;
    std::unique_ptr<DocumentWindows> m_documents;
    std::unique_ptr<Bridge> m_bridge;
    std::unique_ptr<PageServices> m_front;
    PageServices* m_pageServices = nullptr;
    QPointer<PropertiesDialog> m_properties;
};

}  // namespace kavrin
