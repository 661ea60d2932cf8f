#include "browser/bridge/bridge_channel.h"

#include "browser/bridge/bridge_calls.h"
#include "browser/bridge/hxapi_msg.h"
#include "browser/windows/kavrin_page.h"

namespace kavrin {

bool BridgeChannel::handlePrompt(BridgeCalls& calls, KavrinPage* page, const QUrl& securityOrigin,
                                 const QString& message, const QString& value, QString* result) {
    static const QString marker = THXApiMsg::marker();
    if (!message.startsWith(marker)) {
        return false;
    }
    *result = calls.answer(page, securityOrigin.toString(), message.mid(marker.size()), value);
    return true;
}

}  // namespace kavrin
