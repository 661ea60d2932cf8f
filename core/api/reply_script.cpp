#include "core/api/reply_script.h"

#include <cstdio>
#include <utility>

namespace kavrin {

std::string singleQuotedLiteral(const std::string& text) {
    std::string literal = "'";
    literal.reserve(text.size() + 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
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
    const bool object = !reply.empty() && reply.front() == '{';
    return object ? reply : singleQuotedLiteral(reply);
}

std::string replyScript(const std::string& reply) {
    return "$hxapi.currCallBack(" + replyValue(reply) + ");";
}

void SettleScript::add(const std::string& frameKey, const std::string& number,
                       const std::string& reply) {
    if (frameKey != m_frameKey) {
        closeGroup();
    }
    m_frameKey = frameKey;
    m_calls += "s(" + number + ',' + replyValue(reply) + ");";
}

void SettleScript::closeGroup() {
    if (!m_calls.empty()) {
        // The main frame's page script gives out a frame's settle function for its key; a
        // document without the page script, or a key it does not know, gets none.
        static const std::string settles = "window[\"\\x01hxapi\\x01settle\"]";
        m_script += "(function(s){if(s){" + m_calls + "}})(" + settles + "&&" + settles + "(" +
                    singleQuotedLiteral(m_frameKey) + "));";
        m_calls.clear();
    }
}

std::string SettleScript::take() {
    closeGroup();
    return std::exchange(m_script, std::string());
}

}  // namespace kavrin
