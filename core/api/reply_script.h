// The script that hands a bridge reply to the page: "$hxapi.currCallBack(%s);" with the reply
// as an object literal when it is an envelope (begins with "{"), otherwise as a single-quoted
// string literal that denotes the text exactly.
#pragma once

#include <string>

namespace kavrin {

std::string singleQuotedLiteral(const std::string& utf8Text);
// The reply as the page gets it: an object literal for an envelope, a string literal otherwise.
std::string replyValue(const std::string& reply);
std::string replyScript(const std::string& reply);

// The script that settles calls made through `hxapi.invoke`: the settle function of each calling
// frame (found by the frame's key) gets each call number with its reply, in order.
class SettleScript {
public:
    // `number` is decimal digits.
    void add(const std::string& frameKey, const std::string& number, const std::string& reply);
    // The script for the replies added since the last take; empty when there were none.
    std::string take();

private:
    void closeGroup();

    std::string m_script;
    std::string m_frameKey;
    std::string m_calls;
};

}  // namespace kavrin
