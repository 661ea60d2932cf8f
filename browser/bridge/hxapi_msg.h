// THXApiMsg: the page side of the bridge. Every frame of every browser window gets the global
// object `hxapi` before any page script runs. Its functions either answer in the page (test),
// or travel synchronously to the browser process through the page's prompt channel carrying
// the bridge's marker: the synchronous functions return their reply, the forwarded ones
// return at once and their reply arrives later through `$hxapi.currCallBack`.
#pragma once

#include <QString>

class QWebEngineProfile;

namespace kavrin {

class THXApiMsg {
public:
    THXApiMsg() = delete;

    // The marker that starts the prompt text of a bridge call; the function name follows.
    static QString marker();
    // The page script that defines `hxapi`.
    static QString pageScript();
    // Adds the page script to a profile: every frame, at document creation, page world.
    static void registerBridgeExtension(QWebEngineProfile* profile);
};

}  // namespace kavrin
