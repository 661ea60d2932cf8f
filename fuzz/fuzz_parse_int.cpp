// parseInt32 and parseInt64 against a plain reference: blanks, a sign, decimal digits or
// hexadecimal digits after "$", "x", "X", "0x", "0X"; decimal values must fit the signed type,
// hexadecimal magnitudes the unsigned one (taken modulo 2^N, then negated for "-").
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/text/int_text.h"
#include "fuzz_check.h"

using namespace kavrin;

namespace {

template <typename Signed, int Bits>
std::optional<Signed> reference(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (text.compare(i, 2, "0x") == 0 || text.compare(i, 2, "0X") == 0) {
        base = 16;
        i += 2;
    } else if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    }
    if (i >= text.size()) {
        return std::nullopt;
    }
    // Magnitudes above 2^64 are out of range for both types; saturate there.
    unsigned __int128 magnitude = 0;
    const unsigned __int128 cap = static_cast<unsigned __int128>(1) << 70;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        if (digit < 0) {
            return std::nullopt;
        }
        magnitude = magnitude * base + digit;
        if (magnitude > cap) {
            magnitude = cap;
        }
    }
    const unsigned __int128 one = 1;
    if (base == 16) {
        if (magnitude > (one << Bits) - 1) {
            return std::nullopt;
        }
        unsigned __int128 value = negative ? ((one << Bits) - magnitude) : magnitude;
        value &= (one << Bits) - 1;
        // Two's complement reading of the low Bits bits.
        if (value >= (one << (Bits - 1))) {
            return static_cast<Signed>(static_cast<__int128>(value) -
                                       static_cast<__int128>(one << Bits));
        }
        return static_cast<Signed>(value);
    }
    const unsigned __int128 limit = (one << (Bits - 1)) - (negative ? 0 : 1);
    if (magnitude > limit) {
        return std::nullopt;
    }
    const __int128 value =
        negative ? -static_cast<__int128>(magnitude) : static_cast<__int128>(magnitude);
    return static_cast<Signed>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto got32 = parseInt32(text);
    const auto want32 = reference<std::int32_t, 32>(text);
    FUZZ_CHECK(got32 == want32);
    const auto got64 = parseInt64(text);
    const auto want64 = reference<std::int64_t, 64>(text);
    FUZZ_CHECK(got64 == want64);
    // A value that fits 32 bits reads the same as 64 bits for decimal text.
    if (got32 && got64 && text.find_first_of("$xX") == std::string::npos) {
        FUZZ_CHECK(*got32 == *got64);
    }
    return 0;
}
