/*
 * Builds the script text that delivers replies to a page. replyScript makes a single callback
 * call, while SettleScript gathers calls through add until take wraps them in one function and
 * empties the store. A reply that begins with "{" is inserted unchanged, so it must already be a
 * valid object literal; other replies go through singleQuotedLiteral.
 */
#include "reply_script.h"

#include <cstdio>

namespace kavrin {

std::string singleQuotedLiteral(const std::string& text) {
    std::string literal = "'";
    literal.reserve(text.size() + 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Unsigned, because UTF-8 bytes from 0x80 up could be negative as char and would then pass
        // for control characters below.
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '\'':
                literal += "\\'";
                break;
            case '\\':
                literal += "\\\\";
                break;
            case '\n':
                literal += "\\n";
                break;
            case '\r':
                literal += "\\r";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
                    literal += escaped;
                } else if (c == 0xE2 && i + 2 < text.size() &&
                           static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                           (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                            static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
                    // U+2028 and U+2029 end a line inside older script engines' literals.
                    literal +=
                        static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
                    // Skips the two remaining bytes of the character; the loop's own step passes
                    // the first.
                    i += 2;
                } else {
                    literal += static_cast<char>(c);
                }
        }
    }
    literal += '\'';
    return literal;
}

std::string replyValue(const std::string& reply) {
    // Only the first character decides: a blank before the brace makes the reply a string.
    const bool object = !reply.empty() && reply.front() == '{';
    return object ? reply : singleQuotedLiteral(reply);
}

std::string replyScript(const std::string& reply) {
    return "$hxapi.currCallBack(" + replyValue(reply) + ");";
}

// `s` is the parameter of the function take puts around the calls. Call id "7" with reply "ok"
// adds s('7','ok');
void SettleScript::add(const std::string& callId, const std::string& reply) {
    m_calls += "s(";
    m_calls += singleQuotedLiteral(callId);
    m_calls += ',';
    m_calls += replyValue(reply);
    m_calls += ");";
}

std::string SettleScript::take() {
    if (m_calls.empty()) {
        return {};
    }
    // The page script defines the settle function before any page script runs, and nothing can
    // replace it; a document without the page script has none.
    std::string script =
        "(function(s){" + m_calls + "})(window[\"\\x01hxapi\\x01settle\"]||function(){});";
    // Emptied so that the next take does not deliver the same replies again.
    m_calls.clear();
    return script;
}

}  // namespace kavrin
