// MainWindow: the application's main window and the home of the dashboard. Borderless, with
// its own frame, title strip and caption pictures; it relays the viewer windows' file-address
// questions to the dashboard page and the answers back to the viewer that asked.
#pragma once

#include <QString>

#include "browser/windows/browser_window.h"
#include "core/text/json_text.h"

namespace kavrin {

class CaptionBar;
class PageApi;
struct StartAddress;

inline constexpr const char* kMainCaption = "澄衡产线视窗系统";

class MainWindow : public BrowserWindow {
    Q_OBJECT
public:
    // The main window of `app`, starting from `start`.
    MainWindow(BrowserApp& app, const StartAddress& start, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Asks the dashboard page to resolve a file entry ("$hxMsgTool.getFileUrl(entry);").
    void getFileUrl(const Json& entry);
    // Hands the page's answer to the viewer window named by its "_form".
    void afterGetFileUrl(const Json& entry);
    // Loads a new dashboard address (the settings dialog); url() stays as it was. Its origin
    // becomes the page API's dashboard.
    void loadDashboard(const QString& url);
    // The page API whose store holds the server record.
    PageApi& pageApi() const;

    CaptionBar* captionBar() const { return m_caption; }
    // Opens the server settings dialog, modally.
    void openSettings();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CaptionBar* m_caption = nullptr;
};

}  // namespace kavrin
