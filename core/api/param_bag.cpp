/*
 * Keeps a list of named values of several types and converts between them by way of text. The
 * setters store a value through setValue; the numeric getters render the entry with sGetProp and
 * parse that text, so a value can be written as one type and read as another. Names match without
 * regard to ASCII case, and an empty key is neither stored nor found. Getters do not report
 * failure: a missing or unreadable value gives empty text, 0 or false.
 */
#include "core/api/param_bag.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "core/text/ascii_case.h"

namespace kavrin {

namespace {

// Parses the magnitude and sign; hexadecimal values may use the full unsigned width and then
// wrap into the signed type, as the platform's integer reader does.
template <typename Signed>
std::optional<Signed> parseInteger(const std::string& text) {
    using Unsigned = std::make_unsigned_t<Signed>;
    // Only leading blanks are skipped: " 12" gives 12, but "12 " is refused at the trailing space
    // by the digit loop.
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
    // The prefix comes after the sign, so "-$10" gives -16. A leading zero alone is no prefix:
    // "010" is decimal 10.
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Refuses empty text and a sign or prefix without digits, such as "-" or "0x", which would
    // otherwise read as 0.
    if (i >= text.size()) {
        return std::nullopt;
    }
    const unsigned base = hex ? 16 : 10;
    // The largest magnitude accepted. For 32 bits a decimal may reach 2147483647, or 2147483648
    // after a minus, as the negative range goes one further. Hexadecimal may fill all 32 bits, so
    // "$FFFFFFFF" is accepted and comes out as -1.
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
            return std::nullopt;
        }
        // Tested before multiplying, so value cannot wrap unnoticed. At the last digit of
        // "2147483648" value is 214748364 and (2147483647 - 8) / 10 is 214748363, so the text is
        // refused. After a minus the limit is one higher, the quotient is 214748364, and the digit
        // is accepted.
        if (value > (limit - digit) / base) {
            return std::nullopt;
        }
        value = static_cast<Unsigned>(value * base + digit);
    }
    if (negative) {
        // Negated as unsigned, where wrapping is defined, because the magnitude 2147483648 has no
        // positive 32-bit signed counterpart. The cast below then turns it into -2147483648.
        value = static_cast<Unsigned>(Unsigned{0} - value);
    }
    return static_cast<Signed>(value);
}

std::string currencyText(Currency c) {
    char buf[64];
    // scaled counts ten-thousandths, so 12500 gives "1.25". Fifteen significant digits are kept,
    // and larger amounts lose their last places.
    std::snprintf(buf, sizeof buf, "%.15g", static_cast<double>(c.scaled) / 10000.0);
    return buf;
}

std::string doubleText(double d) {
    char buf[64];
    // Fifteen digits hide binary noise, so 0.1 + 0.2 gives "0.3". Large values turn to exponent
    // form, 1e20 to "1e+20", which the integer getters cannot parse.
    std::snprintf(buf, sizeof buf, "%.15g", d);
    return buf;
}

}  // namespace

std::optional<std::int32_t> parseInt32(const std::string& text) {
    return parseInteger<std::int32_t>(text);
}

std::optional<std::int64_t> parseInt64(const std::string& text) {
    return parseInteger<std::int64_t>(text);
}

const ParamEntry* ParamBag::find(const std::string& key) const {
    if (key.empty()) {
        return nullptr;
    }
    // The first match wins. The pointer leads into the list itself, so use it before the next
    // setValue, which may append and move the entries.
    for (const auto& prop : m_arrObjProp) {
        if (equalsIgnoringAsciiCase(prop.PropName, key)) {
            return &prop;
        }
    }
    return nullptr;
}

void ParamBag::setValue(const std::string& key, ParamEntry::Value value) {
    if (key.empty()) {
        return;
    }
    // The cast only removes the const that find adds, as setValue itself works on a non-const bag.
    // An existing entry keeps its first spelling: setting "Key" and then "KEY" leaves one entry
    // named "Key" with the new value.
    if (auto* existing = const_cast<ParamEntry*>(find(key))) {
        existing->PropValue = std::move(value);
        return;
    }
    m_arrObjProp.push_back(ParamEntry{key, std::move(value)});
}

void ParamBag::sSetProp(const std::string& key, const std::string& value) {
    setValue(key, value);
}
void ParamBag::iSetProp(const std::string& key, std::int32_t value) {
    setValue(key, value);
}
void ParamBag::iSetProp64(const std::string& key, std::int64_t value) {
    setValue(key, value);
}
void ParamBag::dSetProp(const std::string& key, double value) {
    setValue(key, value);
}
void ParamBag::bSetProp(const std::string& key, bool value) {
    // Stored as a 32-bit integer, so sGetProp reads it back as "1" or "0" and bGetProp restores
    // the flag.
    setValue(key, static_cast<std::int32_t>(value ? 1 : 0));
}

std::string ParamBag::sGetProp(const std::string& key) const {
    const ParamEntry* prop = find(key);
    if (!prop) {
        return {};
    }
    struct Visitor {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(std::nullptr_t) const { return {}; }
        std::string operator()(std::int32_t v) const { return std::to_string(v); }
        std::string operator()(std::int64_t v) const { return std::to_string(v); }
        std::string operator()(double v) const { return doubleText(v); }
        std::string operator()(Currency v) const { return currencyText(v); }
        std::string operator()(const std::string& v) const { return v; }
    };
    return std::visit(Visitor{}, prop->PropValue);
}

std::int32_t ParamBag::iGetProp(const std::string& key) const {
    // The text must be an integer as a whole and fit 32 bits: a stored 2.5 gives 0, not 2, and a
    // 64-bit 4294967297 gives 0, not its low bits.
    return parseInt32(sGetProp(key)).value_or(0);
}

std::int64_t ParamBag::iGetProp64(const std::string& key) const {
    return parseInt64(sGetProp(key)).value_or(0);
}

double ParamBag::dGetProp(const std::string& key) const {
    const std::string text = sGetProp(key);
    if (text.empty()) {
        return 0.0;
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so comparing end with the end of the text
    // refuses "1.5kg". The isfinite test refuses "inf" and overflowing text such as "1e999".
    if (end != text.c_str() + text.size() || !std::isfinite(value)) {
        return 0.0;
    }
    return value;
}

bool ParamBag::bGetProp(const std::string& key) const {
    // Goes through the integer reader, so "1" and "$A" are true, while "true", "0.5" and "-1" are
    // false.
    return iGetProp(key) > 0;
}

bool ParamBag::ExistsProp(const std::string& name) const {
    // Also true for an entry with a null or empty value, which sGetProp cannot tell from a missing
    // one.
    return find(name) != nullptr;
}

}  // namespace kavrin
