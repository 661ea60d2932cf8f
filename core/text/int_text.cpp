/*
 * Reads signed integers of two widths through one template, which collects the magnitude in the
 * unsigned type, checks it against a limit and applies the sign last.
 */
#include "core/text/int_text.h"

#include <limits>
#include <type_traits>

namespace kavrin {

namespace {

// Parses the magnitude and sign; hexadecimal values may use the full unsigned width and then
// wrap into the signed type, as the platform's integer reader does.
template <typename Signed>
std::optional<Signed> parseInteger(const std::string& text) {
    using Unsigned = std::make_unsigned_t<Signed>;
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Nothing is left after the sign or prefix, as in "", "-" or "0x".
    if (i >= text.size()) {
        return std::nullopt;
    }
    const unsigned base = hex ? 16 : 10;
    // A negative decimal may be one larger in magnitude: for 32 bits the limit is 2147483647, or
    // 2147483648 after a minus sign. Hexadecimal may fill all bits, so "$FFFFFFFF" reads as -1.
    const Unsigned limit =
        hex ? std::numeric_limits<Unsigned>::max()
            : static_cast<Unsigned>(std::numeric_limits<Signed>::max()) + (negative ? 1u : 0u);
    Unsigned value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        unsigned digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (hex && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (hex && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            // Trailing blanks are refused too: "12 " is nothing.
            return std::nullopt;
        }
        // Tested before multiplying, so value cannot overflow. At 214748364 with limit 2147483647,
        // a next digit 7 passes, while 8 lowers the quotient to 214748363 and is refused.
        if (value > (limit - digit) / base) {
            return std::nullopt;
        }
        value = static_cast<Unsigned>(value * base + digit);
    }
    // Negating in the unsigned type avoids signed overflow for the lowest value.
    if (negative) {
        value = static_cast<Unsigned>(Unsigned{0} - value);
    }
    return static_cast<Signed>(value);
}

}  // namespace

std::optional<std::int32_t> parseInt32(const std::string& text) {
    return parseInteger<std::int32_t>(text);
}

std::optional<std::int64_t> parseInt64(const std::string& text) {
    return parseInteger<std::int64_t>(text);
}

}  // namespace kavrin
