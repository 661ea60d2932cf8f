#include "converter/com/bstr.h"

#include "core/text/text_codec.h"

namespace mirvox {

TBstr TBstr::fromUtf8(const std::string& text) {
    return TBstr(kavrin::utf8ToWide(text));
}

std::string TBstr::utf8Of(BSTR text) {
    return kavrin::utf16ToUtf8(wideOf(text).c_str());
}

}  // namespace mirvox
