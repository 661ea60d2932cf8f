// singleQuotedLiteral and replyScript: the literal never holds a raw CR, LF, U+2028, U+2029, an
// unescaped quote or a backslash that escapes the closing quote, and a small script-literal
// decoder gives back exactly the input bytes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/api/envelope.h"
#include "core/api/reply_script.h"
#include "core/text/code_points.h"
#include "core/text/json_text.h"
#include "fuzz_check.h"

using namespace kavrin;

namespace {

std::optional<unsigned> hexRun(const std::string& text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const int digit = hexDigitValue(text[at + k]);
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return value;
}

// Decodes a single-quoted script literal that spans the whole text; the bytes between the
// escapes are taken as they are. Nothing when the text is not one such literal.
std::optional<std::string> decodeLiteral(const std::string& literal) {
    if (literal.size() < 2 || literal.front() != '\'') {
        return std::nullopt;
    }
    std::string out;
    std::size_t i = 1;
    for (;;) {
        if (i >= literal.size()) {
            return std::nullopt;  // no closing quote
        }
        const char c = literal[i];
        if (c == '\'') {
            return i + 1 == literal.size() ? std::optional<std::string>(out) : std::nullopt;
        }
        if (c == '\r' || c == '\n') {
            return std::nullopt;
        }
        if (c != '\\') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 >= literal.size()) {
            return std::nullopt;
        }
        const char e = literal[i + 1];
        i += 2;
        switch (e) {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case '\\':
            case '\'':
            case '"':
                out += e;
                break;
            case 'x': {
                const auto v = hexRun(literal, i, 2);
                if (!v) {
                    return std::nullopt;
                }
                out += static_cast<char>(*v);
                i += 2;
                break;
            }
            case 'u': {
                const auto v = hexRun(literal, i, 4);
                if (!v) {
                    return std::nullopt;
                }
                appendUtf8(out, *v);
                i += 4;
                break;
            }
            default:
                return std::nullopt;  // an escape the writer never uses
        }
    }
}

bool isUtf8(const std::string& text) {
    try {
        (void)Json(text).dump();
        return true;
    } catch (const Json::type_error&) {
        return false;
    }
}

bool holdsLineSeparator(const std::string& text) {
    return text.find("\xE2\x80\xA8") != std::string::npos ||
           text.find("\xE2\x80\xA9") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string literal = singleQuotedLiteral(text);

    FUZZ_CHECK(literal.find('\r') == std::string::npos);
    FUZZ_CHECK(literal.find('\n') == std::string::npos);
    FUZZ_CHECK(!holdsLineSeparator(literal));
    // Every quote inside is preceded by an odd run of backslashes; the closing one by an even run.
    for (std::size_t i = 0; i < literal.size(); ++i) {
        if (literal[i] != '\'') {
            continue;
        }
        std::size_t run = 0;
        while (run < i && literal[i - 1 - run] == '\\') {
            ++run;
        }
        const bool edge = i == 0 || i + 1 == literal.size();
        FUZZ_CHECK(edge ? run % 2 == 0 : run % 2 == 1);
    }
    const auto decoded = decodeLiteral(literal);
    FUZZ_CHECK(decoded.has_value());
    FUZZ_CHECK(*decoded == text);

    // A text reply goes in as the literal; an envelope as the object it is.
    if (text.empty() || text.front() != '{') {
        FUZZ_CHECK(replyScript(text) == "$hxapi.currCallBack(" + literal + ");");
    }
    const std::string envelope = buildEnvelope(text, [](Json&, const Json&) {});
    const std::string script = replyScript(envelope);
    const std::string prefix = "$hxapi.currCallBack(";
    FUZZ_CHECK(script.compare(0, prefix.size(), prefix) == 0);
    FUZZ_CHECK(script.size() >= prefix.size() + 2 && script.substr(script.size() - 2) == ");");
    const std::string argument = script.substr(prefix.size(), script.size() - prefix.size() - 2);
    FUZZ_CHECK(argument.find_first_of("\r\n") == std::string::npos);
    FUZZ_CHECK(!holdsLineSeparator(argument));
    const Json object = Json::parse(argument, nullptr, /*allow_exceptions=*/false);
    FUZZ_CHECK(object.is_object());

    // The replies for a document: JSON text inside one literal, a text reply as a JSON string,
    // an envelope as the object it is; first the callback's, then those of a frame's `invoke`
    // calls.
    ReplyBatch batch("http://host:1", "doc");
    const bool textAsString = text.empty() || text.front() != '{';
    batch.addCallback(envelope);
    if (textAsString) {
        batch.addSettle("key", 7, text);
    }
    batch.addSettle("key", 8, envelope);
    const std::string batchScript = batch.script();
    const std::string open = "d('doc',";
    const std::size_t start = batchScript.find(open);
    FUZZ_CHECK(start != std::string::npos);
    const std::size_t close = batchScript.rfind(");})();");
    FUZZ_CHECK(close != std::string::npos && close > start + open.size());
    const std::string listLiteral =
        batchScript.substr(start + open.size(), close - start - open.size());
    FUZZ_CHECK(listLiteral.find_first_of("\r\n") == std::string::npos);
    FUZZ_CHECK(!holdsLineSeparator(listLiteral));
    const auto listText = decodeLiteral(listLiteral);
    FUZZ_CHECK(listText.has_value());
    const Json list = Json::parse(*listText, nullptr, /*allow_exceptions=*/false);
    FUZZ_CHECK(list.is_array());
    if (textAsString && !isUtf8(text)) {
        return 0;  // its broken sequences arrive as U+FFFD, as the browser would decode them
    }
    const Json settled =
        textAsString ? Json::array({7, text, 8, object}) : Json::array({8, object});
    FUZZ_CHECK(list == Json::array({0, object, "key", settled}));
    return 0;
}
