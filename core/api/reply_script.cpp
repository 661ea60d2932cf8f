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

namespace {

// A reply as JSON text inside the payload's literal: envelopes and the device record are the
// program's own JSON text; any other reply goes as a JSON string.
void appendReply(std::string& list, const std::string& reply) {
    if (!reply.empty() && reply.front() == '{') {
        appendEscaped(list, reply);
    } else {
        appendEscaped(list, toJsonText(Json(reply)));
    }
}

}  // namespace

ReplyBatch::ReplyBatch(std::string webOrigin, std::string documentKey)
    : m_webOrigin(std::move(webOrigin)), m_documentKey(std::move(documentKey)) {}

void ReplyBatch::addCallback(const std::string& reply) {
    closeSettles();
    m_list += m_list.empty() ? "[0," : ",0,";
    appendReply(m_list, reply);
}

void ReplyBatch::addSettle(const std::string& frameKey, std::uint64_t number,
                           const std::string& reply) {
    if (!m_settleOpen || frameKey != m_frameKey) {
        closeSettles();
        m_list += m_list.empty() ? "[" : ",";
        appendEscaped(m_list, toJsonText(Json(frameKey)));
        m_list += ",[";
        m_frameKey = frameKey;
        m_settleOpen = true;
    } else {
        m_list += ',';
    }
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    m_list.append(digits, end);
    m_list += ',';
    appendReply(m_list, reply);
}

void ReplyBatch::closeSettles() {
    if (m_settleOpen) {
        m_list += ']';
        m_settleOpen = false;
    }
}

std::string ReplyBatch::script() const {
    if (m_list.empty()) {
        return {};
    }
    // location.origin cannot be redefined by a page, so a document of any other origin learns
    // nothing; the delivery function is the page script's own, defined before the page's scripts.
    std::string script = "(function(){if(location.origin!==" + singleQuotedLiteral(m_webOrigin) +
                         ")return;var d=window[\"\\x01hxapi\\x01deliver\"];"
                         "if(typeof d===\"function\")d(" +
                         singleQuotedLiteral(m_documentKey) + ",'";
    script += m_list;
    if (m_settleOpen) {
        script += ']';
    }
    script += "]');})();";
    return script;
}

}  // namespace kavrin
