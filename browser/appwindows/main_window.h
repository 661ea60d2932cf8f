// MainWindow: the application's main window and the home of the dashboard. Borderless, with
// its own frame, title strip and caption pictures; it keeps the open viewer windows by key and
// relays their file-address questions to the dashboard page and the answers back.
#pragma once

#include <QMap>
#include <QPointer>
#include <QString>

#include "browser/windows/browser_window.h"
#include "core/text/json_text.h"

namespace kavrin {

class CaptionBar;
class PageApi;
struct CommandLine;

inline constexpr const char* kMainCaption = "澄衡产线视窗系统";

class MainWindow : public BrowserWindow {
    Q_OBJECT
public:
    // Starts from the address of the command line (the login address with `isDebug`) or of the
    // server record in the page API's store; `api` must outlive the window.
    MainWindow(const CommandLine& options, PageApi& api, bool isDebug = false,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // The open viewer windows by key; they add and remove themselves.
    QMap<QString, QPointer<BrowserWindow>>& viewers() { return m_viewers; }
    // Asks the dashboard page to resolve a file entry ("$hxMsgTool.getFileUrl(entry);").
    void getFileUrl(const Json& entry);
    // Hands the page's answer to the viewer window named by its "_form".
    void afterGetFileUrl(const Json& entry);
    // Loads a new dashboard address (the settings dialog); url() stays as it was. Its origin
    // becomes the page API's dashboard.
    void loadDashboard(const QString& url);
    // The page API whose store holds the server record.
    PageApi& pageApi() const { return m_api; }

    CaptionBar* captionBar() const { return m_caption; }
    // Opens the server settings dialog, modally.
    void openSettings();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QMap<QString, QPointer<BrowserWindow>> m_viewers;
    CaptionBar* m_caption = nullptr;
    PageApi& m_api;
};

}  // namespace kavrin
