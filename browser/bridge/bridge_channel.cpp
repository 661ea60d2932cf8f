/*
 * Recognises bridge calls among the pages' prompts, takes the name, document key and main-frame
 * flag out of the message and hands them to BridgeCalls, whose answer becomes the prompt's result.
 */
#include "browser/bridge/bridge_channel.h"

#include "browser/bridge/bridge_calls.h"
#include "browser/bridge/page_script.h"
#include "browser/windows/kavrin_page.h"

namespace kavrin {

bool BridgeChannel::handlePrompt(KavrinPage* page, const QUrl& securityOrigin,
                                 const QString& message, const QString& value, QString* result) {
    static const QString marker = bridgeCallMarker();
    if (!message.startsWith(marker)) {
        return false;
    }
    // <marker><name>\1<document key>\1<t: from the main frame | f>
    *result = QString();
    // Read from the end: with a four-character marker followed by ab\1k1\1t, flag is 9 and key is
    // 6, which gives the name ab and the document key k1.
    const qsizetype flag = message.lastIndexOf(u'\u0001');
    const qsizetype key = flag > marker.size() ? message.lastIndexOf(u'\u0001', flag - 1) : -1;
    if (key < marker.size() || flag + 2 != message.size()) {
        return true;  // not a call the page script makes: no answer
    }
    CallSource source;
    source.frameOrigin = securityOrigin.toString(QUrl::FullyEncoded);
    source.fromMainFrame = message.at(flag + 1) == u't';
    source.documentKey = message.mid(key + 1, flag - key - 1).toStdString();
    *result = m_calls.answer(page, source, message.mid(marker.size(), key - marker.size()), value);
    return true;
}

}  // namespace kavrin
