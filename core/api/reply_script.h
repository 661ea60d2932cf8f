// The script that hands a bridge reply to the page: "$hxapi.currCallBack(%s);" with the reply
// as an object literal when it is an envelope (begins with "{"), otherwise as a single-quoted
// string literal that denotes the text exactly.
#pragma once

#include <cstdint>
#include <string>

namespace kavrin {

std::string singleQuotedLiteral(const std::string& utf8Text);
// The reply as the page gets it: an object literal for an envelope, a string literal otherwise.
std::string replyValue(const std::string& reply);
std::string replyScript(const std::string& reply);

// The script that hands a window's replies to the document that made the calls. It runs in the
// window's main frame and does nothing unless that frame shows the dashboard's origin; there the
// page script's delivery function takes the replies only when `documentKey` is its document's
// (a reply whose document is gone is dropped). The replies travel as one JSON text that the page
// parses once: [0, reply, frameKey, [number, reply, ...], ...], where 0 marks a reply for
// `$hxapi.currCallBack` and a frame key the replies of that frame's `hxapi.invoke` calls. An
// envelope goes as the object it is, any other reply as a JSON string.
class ReplyBatch {
public:
    // `webOrigin` as the page's `location.origin` shows it.
    ReplyBatch(std::string webOrigin, std::string documentKey);

    void addCallback(const std::string& reply);
    void addSettle(const std::string& frameKey, std::uint64_t number, const std::string& reply);
    bool empty() const { return m_list.empty(); }
    // The script for the replies added; empty when there were none.
    std::string script() const;

private:
    void closeSettles();

    std::string m_webOrigin;
    std::string m_documentKey;
    std::string m_list;  // the inside of the payload's string literal
    std::string m_frameKey;
    bool m_settleOpen = false;
};

}  // namespace kavrin
