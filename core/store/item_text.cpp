/*
 * Defines the bytes of an item file. Both directions pass the text through joinLinesCrLf, so what
 * is stored and what is read end each line in CR LF. The codec's encoding comes first; a byte
 * order mark tells the reader that another one was used.
 */
#include "core/store/item_text.h"

namespace kavrin {

namespace {

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

std::string decodeUtf16(const std::string& bytes, std::size_t start, bool bigEndian) {
    std::u16string units;
    // Bytes are taken in pairs and an odd last byte is dropped. Little-endian 41 00 gives 0x0041.
    for (std::size_t i = start; i + 1 < bytes.size(); i += 2) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
        units += static_cast<char16_t>(bigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0);
    }
    return utf16ToUtf8(units);
}

}  // namespace

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    // Text ends at the first NUL; whatever follows it is dropped.
    const std::size_t end = text.find('\0') == std::string::npos ? text.size() : text.find('\0');
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < end) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            // CR LF counts as one line end: "a\r\n\nb" gives "a", "" and "b".
            if (text[i] == '\r' && i + 1 < end && text[i + 1] == '\n') {
                ++i;
            }
            start = ++i;
        } else {
            ++i;
        }
    }
    // Only an unfinished last line is added, so "a\n" gives one line, not two.
    if (start < end) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// Text already in this form comes out unchanged, and empty text stays empty.
std::string joinLinesCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 2);
    for (const auto& line : splitLines(text)) {
        out += line;
        out += "\r\n";
    }
    return out;
}

std::string encodeItemFile(const std::string& value, const AnsiCodec& codec) {
    const std::string text = joinLinesCrLf(value);
    if (auto encoded = codec.encode(text)) {
        return *encoded;
    }
    // The mark is required: without it decodeItemFile would hand these bytes to the codec.
    return kUtf8Bom + utf16ToUtf8(utf8ToUtf16(text));
}

std::string decodeItemFile(const std::string& bytes, const AnsiCodec& codec) {
    std::string text;
    if (bytes.rfind(kUtf8Bom, 0) == 0) {
        text = utf16ToUtf8(utf8ToUtf16(bytes.substr(3)));
    } else if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
        text = decodeUtf16(bytes, 2, false);
    } else if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') {
        text = decodeUtf16(bytes, 2, true);
    } else {
        text = codec.decode(bytes);
    }
    return joinLinesCrLf(text);
}

}  // namespace kavrin
