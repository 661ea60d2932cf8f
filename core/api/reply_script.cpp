#include "core/api/reply_script.h"

#include <charconv>
#include <cstdio>
#include <string_view>
#include <utility>

#include "core/text/json_text.h"

namespace kavrin {

namespace {

// Appends the text as the inside of a single-quoted script literal.
void appendEscaped(std::string& literal, std::string_view text) {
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
}

}  // namespace

std::string singleQuotedLiteral(const std::string& text) {
    std::string literal = "'";
    literal.reserve(text.size() + 2);
    appendEscaped(literal, text);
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

void SettleScript::add(const std::string& frameKey, std::uint64_t number,
                       const std::string& reply) {
    if (frameKey != m_frameKey) {
        closeGroup();
        m_frameKey = frameKey;
    }
    // The list is built as the inside of the script's string literal.
    m_list += m_list.empty() ? '[' : ',';
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    m_list.append(digits, end);
    m_list += ',';
    // Envelopes and the device record are the program's own JSON text; any other reply goes as
    // a JSON string.
    if (!reply.empty() && reply.front() == '{') {
        appendEscaped(m_list, reply);
    } else {
        appendEscaped(m_list, toJsonText(Json(reply)));
    }
}

void SettleScript::closeGroup() {
    if (m_list.empty()) {
        return;
    }
    // The main frame's page script gives out a frame's settle function for its key; a document
    // without the page script, or a key it does not know, gets none.
    static const std::string settles = "window[\"\\x01hxapi\\x01settle\"]";
    m_script += "(function(s){if(s){s('";
    m_script += m_list;
    m_script +=
        "]');}})(" + settles + "&&" + settles + "(" + singleQuotedLiteral(m_frameKey) + "));";
    m_list.clear();
}

std::string SettleScript::take() {
    closeGroup();
    return std::exchange(m_script, std::string());
}

}  // namespace kavrin
