// Where a page's request for a new window goes: a link or a new tab gets a window of its own;
// a script popup of the dashboard's origin gets a popup window in the opener's profile, placed
// and sized as asked; a script popup of another server gets a window of its own, placed as
// asked, without an opener.
#pragma once

#include <QString>
#include <memory>

class QWebEngineNewWindowRequest;
class QWebEngineProfile;

namespace kavrin {

class BrowserApp;
class BrowserWindow;

// A window of `app` of its own for an address: its own profile, no opener. Not yet shown.
BrowserWindow* openPlainWindow(BrowserApp& app, const QString& url);

// Opens the window of `app` that `request` asks for, from a page of `openerProfile`.
void routeNewWindowRequest(BrowserApp& app, QWebEngineNewWindowRequest& request,
                           const std::shared_ptr<QWebEngineProfile>& openerProfile);

}  // namespace kavrin
