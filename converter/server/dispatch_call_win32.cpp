/*
 * Packs arguments into the form IDispatch expects, makes the call and unpacks the result or the
 * failure. Methods are looked up by name first, while properties are addressed by DISPID; both
 * then share invoke, which sends failures of the call to raiseInvokeFailure.
 */
#include "converter/server/dispatch_call_win32.h"

#include <string>

#include "converter/com/bstr.h"
#include "converter/com/error_info.h"
#include "converter/logic/viewer_error.h"
#include "core/text/text_codec.h"

namespace mirvox {

namespace {

[[noreturn]] void raiseInvokeFailure(HRESULT hr, EXCEPINFO& exception) {
    if (hr == DISP_E_EXCEPTION) {
        if (exception.pfnDeferredFillIn != nullptr) {
            // An object may postpone filling in the details until asked, so this must run before
            // the strings are read.
            exception.pfnDeferredFillIn(&exception);
        }
        // The caller owns all three strings; adopting them frees them even though only the
        // description is used.
        Bstr description = Bstr::adopt(exception.bstrDescription);
        Bstr source = Bstr::adopt(exception.bstrSource);
        Bstr help = Bstr::adopt(exception.bstrHelpFile);
        // An object may leave scode at 0, for instance; the error then carries DISP_E_EXCEPTION
        // itself.
        const HRESULT code = FAILED(exception.scode) ? exception.scode : hr;
        const std::string text = description.utf8();
        throw ViewerError(text.empty() ? systemErrorText(code) : text, code);
    }
    throw ViewerError(systemErrorText(hr), hr);
}

Variant invoke(IDispatch* object, DISPID member, WORD flags, const std::vector<Variant>& args,
               bool propertyPut) {
    // Arguments travel in reverse order.
    std::vector<VARIANT> reversed;
    reversed.reserve(args.size());
    for (auto it = args.rbegin(); it != args.rend(); ++it) {
        // Copies the bare VARIANT structure without its contents: for (a, b, c) the array holds c,
        // b, a. The values still belong to `args`, which outlives the call, so they must not be
        // cleared here.
        reversed.push_back(*it->get());
    }
    // A property put must name its value with DISPID_PROPERTYPUT, hence one named argument; other
    // calls pass none.
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params{reversed.data(), propertyPut ? &putId : nullptr,
                      static_cast<UINT>(reversed.size()), propertyPut ? 1u : 0u};
    Variant result;
    EXCEPINFO exception{};
    UINT argumentError = 0;
    const HRESULT hr =
        object->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                       propertyPut ? nullptr : result.get(), &exception, &argumentError);
    if (FAILED(hr)) {
        raiseInvokeFailure(hr, exception);
    }
    return result;
}

}  // namespace

Variant callMethod(IDispatch* object, const wchar_t* name, const std::vector<Variant>& args) {
    DISPID member = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    const HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &member);
    if (FAILED(hr)) {
        throw ViewerError("the viewer control has no member " + kavrin::utf16ToUtf8(name) + ": " +
                              systemErrorText(hr),
                          hr);
    }
    return invoke(object, member, DISPATCH_METHOD, args, false);
}

Variant getProperty(IDispatch* object, DISPID member) {
    return invoke(object, member, DISPATCH_PROPERTYGET, {}, false);
}

void putProperty(IDispatch* object, DISPID member, const Variant& value) {
    invoke(object, member, DISPATCH_PROPERTYPUT, {value}, true);
}

}  // namespace mirvox
