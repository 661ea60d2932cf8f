/*
 * Turns MD5 digests into hexadecimal text, with md5Hex first reducing its text to single bytes and
 * then using md5HexOfBytes.
 */
#include "core/text/md5_hex.h"

#include "core/text/text_codec.h"

namespace kavrin {

std::string md5HexOfBytes(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (std::uint8_t b : md5Digest(bytes)) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 0x0F];
    }
    return hex;
}

std::string md5Hex(const std::string& utf8Text) {
    const std::u16string units = utf8ToUtf16(utf8Text);
    std::string bytes;
    bytes.reserve(units.size());
    for (char16_t unit : units) {
        bytes += unit < 128 ? static_cast<char>(unit) : '?';
    }
    return md5HexOfBytes(bytes);
}

}  // namespace kavrin
