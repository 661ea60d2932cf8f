/*
 * Saves markup through the markup interface queried from the control's object, turning failing
 * HRESULTs into ViewerError.
 */
#include "converter/server/markup_object_win32.h"

#include "converter/com/bstr.h"
#include "converter/com/error_info.h"
#include "converter/logic/viewer_error.h"

namespace mirvox {

void MarkupControlWin32::saveMarkup(const std::string& fileName, bool flag) {
    // Removes older error information, which could otherwise be taken for the description of this
    // failure.
    SetErrorInfo(0, nullptr);
    Bstr name = Bstr::fromUtf8(fileName);
    const HRESULT hr = m_markup->SaveMarkup(name.get(), flag ? VARIANT_TRUE : VARIANT_FALSE);
    if (FAILED(hr)) {
        throw ViewerError(takeErrorDescription(hr), hr);
    }
}

std::unique_ptr<MarkupControl> MarkupObjectWin32::queryMarkupControl() {
    auto markup = m_object.query<IEModelMarkupControl>(kMarkupControlIid);
    // An object without the interface is an ordinary outcome here, reported as an empty pointer
    // rather than an error.
    if (!markup) {
        return nullptr;
    }
    return std::make_unique<MarkupControlWin32>(std::move(markup));
}

}  // namespace mirvox
