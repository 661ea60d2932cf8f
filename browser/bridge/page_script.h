// The page side of the bridge. Every frame of the dashboard's origin in every browser
// window gets the global object `hxapi` before any page script runs (see hxapi_page.js for the
// roads a call takes). Its functions either answer in the page (test), or travel to the browser
// process: the synchronous functions return their reply, the forwarded ones return at once and
// their reply arrives later through `$hxapi.currCallBack`, or as the settled promise of
// `hxapi.invoke` (sent with `hxapi.invoke(name, data)`, answered whatever the window's other
// calls do). Every frame of every origin, but for those at the main frame's own address, also
// gets the frame agent in the page's isolated world, which places the scripts that `execScript`
// sends to a named frame.
#pragma once

#include <QString>
#include <QUrl>

namespace kavrin {

class BridgePages;
class KavrinPage;

// The marker that starts the prompt text of a bridge call; the function name follows.
QString bridgeCallMarker();

// The page script of the page whose bridge token is `token`, for documents whose
// `location.origin` is `webOrigin`.
QString pageScriptSource(const QString& token, const QString& webOrigin);

// Hands pages their page script, under tokens of `tokens`.
class PageScripts {
public:
    explicit PageScripts(BridgePages& tokens) : m_tokens(tokens) {}

    // Gives a page its bridge token, its page script for the dashboard's origin `webOrigin`
    // (every frame, at document creation, page world) and the frame agent.
    void attach(KavrinPage* page, const QString& webOrigin);
    // Gives the page's later documents the frame agent for a main frame at `mainFrameUrl`, and
    // the page script for `webOrigin` when the dashboard's origin has changed since its script
    // was made.
    void update(KavrinPage* page, const QString& webOrigin, const QUrl& mainFrameUrl);

private:
    BridgePages& m_tokens;
};

}  // namespace kavrin
