// THXApiMsg: the page side of the bridge. Every frame of every browser window gets the global
// object `hxapi` before any page script runs (see hxapi_page.js for the roads a call takes). Its
// functions either answer in the page (test), or travel to the browser process: the synchronous
// functions return their reply, the forwarded ones return at once and their reply arrives later
// through `$hxapi.currCallBack`.
#pragma once

#include <QString>

namespace kavrin {

class KavrinPage;

class THXApiMsg {
public:
    THXApiMsg() = delete;

    // The marker that starts the prompt text of a bridge call; the function name follows.
    static QString marker();
    // The page script of the page whose bridge token is `token`.
    static QString pageScript(const QString& token);
    // Gives a page its bridge token and its page script: every frame, at document creation,
    // page world.
    static void attachPage(KavrinPage* page);
};

}  // namespace kavrin
