// The script that hands a bridge reply to the page: "$hxapi.currCallBack(%s);" with the reply
// as an object literal when it is an envelope (begins with "{"), otherwise as a single-quoted
// string literal that denotes the text exactly.
#pragma once

#include <string>

namespace kavrin {

std::string singleQuotedLiteral(const std::string& utf8Text);
std::string replyScript(const std::string& reply);

}  // namespace kavrin
