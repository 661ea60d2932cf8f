#include "bridge_channel.h"

#include "bridge_access.h"
#include "bridge_dispatcher.h"
#include "hxapi.h"
#include "hxapi_msg.h"

namespace kavrin {

bool BridgeChannel::handlePrompt(KavrinPage* page, const QUrl& securityOrigin,
                                 const QString& message, const QString& value, QString* result) {
    static const QString marker = THXApiMsg::marker();
    if (!message.startsWith(marker)) {
        return false;
    }
    const std::string name = message.mid(marker.size()).toStdString();
    const std::string data = value.toStdString();
    const std::string origin = securityOrigin.toString().toStdString();
    const bool allowed = isBridgeOriginAllowed(origin);
    *result = QString();
    if (THXApi::isSynchronousName(name)) {
        const std::string reply = allowed
                                      ? THXApi::runSynchronous(name, data).value_or(std::string())
                                      : refusedReply(data, origin);
        *result = QString::fromStdString(reply);
    } else if (THXApi::isForwardedName(name)) {
        BridgeDispatcher::instance().post(page, name, data,
                                          allowed ? std::string() : refusedReply(data, origin));
    }
    // Any other name is not one of the page API's: no reply.
    return true;
}

}  // namespace kavrin
