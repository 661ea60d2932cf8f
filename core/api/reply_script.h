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

// The script that settles calls made through `hxapi.invoke`: the settle function of each calling
// frame (found by the frame's key) gets the call numbers with their replies as JSON text,
// [number, reply, number, reply, ...] in order, with each envelope as an object and any other
// reply as a string. The page parses it with JSON.parse, which costs the page far less than
// compiling the same replies as script.
class SettleScript {
public:
    void add(const std::string& frameKey, std::uint64_t number, const std::string& reply);
    // The script for the replies added since the last take; empty when there were none.
    std::string take();

private:
    void closeGroup();

    std::string m_script;
    std::string m_frameKey;
    std::string m_list;
};

}  // namespace kavrin
