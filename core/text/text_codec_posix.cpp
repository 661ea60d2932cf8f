/*
 * Implements AnsiCodec with iconv and finds the charset of the environment's locale. Encoding is
 * strict, so one character without a representation discards the whole result, while decoding puts
 * "?" for a bad byte and goes on. A code page that names UTF-8 bypasses iconv and takes a round
 * trip through UTF-16 instead. Each conversion opens its own descriptor, so no shift state carries
 * over from one call to the next.
 */
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <memory>

#include "core/text/ascii_case.h"
#include "core/text/text_codec.h"

namespace kavrin {

namespace {

// RAII for an iconv conversion descriptor.
class Iconv {
public:
    Iconv(const std::string& to, const std::string& from)
        : m_cd(iconv_open(to.c_str(), from.c_str())) {}
    ~Iconv() {
        if (valid()) {
            iconv_close(m_cd);
        }
    }
    // A copy would close the same descriptor twice.
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    // iconv_open reports failure as -1 cast to iconv_t, not as null, so this must hold before
    // get() is used.
    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return m_cd; }

private:
    iconv_t m_cd;
};

// Converts `in`; on an unconvertible sequence calls onInvalid(out) and skips `skip` input bytes,
// or stops with false when skip is 0.
template <typename OnInvalid>
bool convert(const Iconv& cd, const std::string& in, std::string& out, std::size_t skip,
             OnInvalid onInvalid) {
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char buffer[4096];
    while (srcLeft > 0) {
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        const std::size_t rc = iconv(cd.get(), &src, &srcLeft, &dst, &dstLeft);
        // Output is kept before the error is looked at, because iconv may have converted part of
        // the input. E2BIG only means that the buffer is full: src and srcLeft have already
        // advanced, and the next round continues there.
        out.append(buffer, static_cast<std::size_t>(dst - buffer));
        if (rc == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG) {
                continue;
            }
            if (skip == 0) {
                return false;
            }
            onInvalid(out);
            const std::size_t n = std::min(skip, srcLeft);
            src += n;
            srcLeft -= n;
        }
    }
    char* dst = buffer;
    std::size_t dstLeft = sizeof buffer;
    // A call without input writes whatever returns a stateful charset to its initial shift state;
    // without it such text could end in the middle of a shift.
    iconv(cd.get(), nullptr, nullptr, &dst, &dstLeft);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    return true;
}

bool isUtf8Name(const std::string& name) {
    std::string lower;
    for (char c : name) {
        // Dropping the separators makes "UTF-8", "utf8" and "UTF_8" the same name.
        if (c != '-' && c != '_') {
            lower += asciiLower(c);
        }
    }
    return lower == "utf8";
}

}  // namespace

std::string systemCodePage() {
    // The environment's locale, whatever the process-wide locale currently is; it does not
    // change while the program runs.
    static const std::string codePage = [] {
        locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
        // newlocale fails when the environment names a locale that is not installed; "C" then
        // stands in.
        if (loc == static_cast<locale_t>(0)) {
            loc = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
        }
        // Copied into a string before freelocale, since the returned text belongs to the locale
        // object.
        std::string name = loc ? nl_langinfo_l(CODESET, loc) : "ANSI_X3.4-1968";
        if (loc) {
            freelocale(loc);
        }
        return name.empty() ? std::string("ANSI_X3.4-1968") : name;
    }();
    return codePage;
}

AnsiCodec::AnsiCodec(std::string codePage)
    : m_codePage(codePage.empty() ? systemCodePage() : std::move(codePage)) {}

std::optional<std::string> AnsiCodec::encode(const std::string& utf8) const {
    if (isUtf8Name(m_codePage)) {
        return utf16ToUtf8(utf8ToUtf16(utf8));  // normalises invalid input
    }
    Iconv cd(m_codePage, "UTF-8");
    if (!cd.valid()) {
        return std::nullopt;
    }
    std::string out;
    if (!convert(cd, utf8, out, 0, [](std::string&) {})) {
        return std::nullopt;
    }
    return out;
}

std::string AnsiCodec::decode(const std::string& bytes) const {
    if (isUtf8Name(m_codePage)) {
        return utf16ToUtf8(utf8ToUtf16(bytes));
    }
    Iconv cd("UTF-8", m_codePage);
    if (!cd.valid()) {
        // Decoding has no way to report failure, so with a charset iconv does not know the bytes
        // are read as UTF-8.
        return utf16ToUtf8(utf8ToUtf16(bytes));
    }
    std::string out;
    convert(cd, bytes, out, 1, [](std::string& o) { o += '?'; });
    return out;
}

}  // namespace kavrin
