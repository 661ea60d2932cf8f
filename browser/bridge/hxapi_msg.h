// THXApiMsg: the page side of the bridge. Every frame of the dashboard's origin in every browser
// window gets the global object `hxapi` before any page script runs (see hxapi_page.js for the
// roads a call takes). Its functions either answer in the page (test), or travel to the browser
// process: the synchronous functions return their reply, the forwarded ones return at once and
// their reply arrives later through `$hxapi.currCallBack`, or as the settled promise of
// `hxapi.invoke`. Every frame of every origin also gets the frame agent in the page's isolated
// world, which places the scripts that `execScript` sends to a named frame.
#pragma once

#include <QString>

namespace kavrin {

class KavrinPage;

class THXApiMsg {
public:
    THXApiMsg() = delete;

    // The marker that starts the prompt text of a bridge call; the function name follows.
    static QString marker();
    // The page script of the page whose bridge token is `token`, for documents whose
    // `location.origin` is `webOrigin`.
    static QString pageScript(const QString& token, const QString& webOrigin);
    // Gives a page its bridge token, its page script for the dashboard's origin `webOrigin`
    // (every frame, at document creation, page world) and the frame agent.
    static void attachPage(KavrinPage* page, const QString& webOrigin);
    // Gives the page's later documents the page script for `webOrigin`, when the dashboard's
    // origin has changed since its script was made.
    static void updatePage(KavrinPage* page, const QString& webOrigin);
};

}  // namespace kavrin
