/*
 * Converts between UTF-8 and BSTR by way of std::wstring; a null BSTR becomes empty text.
 */
#include "converter/com/bstr.h"

#include "core/text/text_codec.h"

namespace mirvox {

Bstr Bstr::fromUtf8(const std::string& text) {
    return Bstr(kavrin::utf8ToWide(text));
}

std::string Bstr::utf8Of(BSTR text) {
    return kavrin::utf16ToUtf8(wideOf(text).c_str());
}

}  // namespace mirvox
