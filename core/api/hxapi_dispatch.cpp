// The page API's one table: message names, exactly and case-sensitively, to how they are called
// and to their operations.
#include "core/api/hxapi.h"

namespace kavrin {

namespace {

// The table stores operations that take a request, but the device identifiers need none. This
// adapter and the two after it drop the argument to fit that signature.
std::string deviceStr(const std::string&) {
    return THXApi::getDeviceStr();
}
std::string deviceId(const std::string&) {
    return THXApi::getDeviceId();
}
std::string hxDeviceId(const std::string&) {
    return THXApi::getHXDeviceId();
}

// Both the name and the kind of call must match, so "MD5Sync" is not found among the forwarded
// functions, nor "MD5" among the synchronous ones. The pointer leads into the static table and
// stays valid; null means there is no such function.
const PageFunction* find(const std::string& name, PageCall call) {
    for (const PageFunction& function : THXApi::pageFunctions()) {
        if (function.call == call && name == function.name) {
            return &function;
        }
    }
    return nullptr;
}

}  // namespace

const std::vector<PageFunction>& THXApi::pageFunctions() {
    using enum PageCall;
    // Built once, on first use, and constant afterwards, so lookups from several threads need no
    // lock. The row order is the order the page sees. A synchronous row shares its operation with
    // the forwarded one, as MD5Sync does with MD5, so a change to the operation affects both.
    static const std::vector<PageFunction> functions = {
        {"test", InPage, true, true, nullptr},
        {"apiVersion", Forwarded, true, false, THXApi::framedApiVersion},
        {"sayHelloword", Forwarded, true, false, THXApi::sayHelloword},
        {"exitApp", Forwarded, false, true, THXApi::exitApp},
        {"setItem", Forwarded, true, true, THXApi::setItem},
        {"getItem", Forwarded, true, true, THXApi::getItem},
        {"rmItem", Forwarded, true, true, THXApi::rmItem},
        {"existItem", Forwarded, true, true, THXApi::existItem},
        {"getDeviceStr", Forwarded, false, true, deviceStr},
        {"getDeviceId", Forwarded, false, true, deviceId},
        {"getHXDeviceId", Forwarded, false, true, hxDeviceId},
        {"getHXDeviceInfo", Forwarded, true, true, THXApi::getHXDeviceInfo},
        {"execScript", Forwarded, true, true, THXApi::execScript},
        {"MD5", Forwarded, true, true, THXApi::MD5},
        {"MD5Sync", Synchronous, true, true, THXApi::MD5},
        {"fileCache", Forwarded, true, true, THXApi::fileCache},
        {"fileIsCached", Forwarded, true, true, THXApi::fileIsCached},
        {"localFileIsExists", Forwarded, true, true, THXApi::localFileIsExists},
        {"fileSaveAs", Forwarded, true, true, THXApi::fileSaveAs},
        {"openFile", Forwarded, true, true, THXApi::openFile},
        {"showDocBrowser", Forwarded, true, true, THXApi::showDocBrowser},
        {"afterGetFileUrl", Forwarded, true, true, THXApi::afterGetFileUrl},
        {"localFileIsExistsSync", Synchronous, true, true, THXApi::localFileIsExists},
        {"setItemSync", Synchronous, true, true, THXApi::setItem},
        {"getItemSync", Synchronous, true, true, THXApi::getItem},
        {"rmItemSync", Synchronous, true, true, THXApi::rmItem},
        {"existItemSync", Synchronous, true, true, THXApi::existItem},
    };
    return functions;
}

std::string THXApi::pageFunctionsJson() {
    Json table = Json::array();
    for (const PageFunction& function : pageFunctions()) {
        const char* call = function.call == PageCall::InPage      ? "page"
                           : function.call == PageCall::Forwarded ? "forwarded"
                                                                  : "synchronous";
        // The page script reads these by position, so their order is fixed; exitApp becomes
        // ["exitApp", "forwarded", false, true].
        table.push_back(
            Json::array({function.name, call, function.sendsRequest, function.returnsText}));
    }
    return toJsonText(table);
}

bool THXApi::isSynchronousName(const std::string& name) {
    return find(name, PageCall::Synchronous) != nullptr;
}

bool THXApi::isForwardedName(const std::string& name) {
    return find(name, PageCall::Forwarded) != nullptr;
}

// An unknown name gives nothing, while an operation without output gives an empty string, and
// callers can tell the two apart. InPage rows have no operation, but the lookup asks for
// Forwarded, so their null pointer is never called.
std::optional<std::string> THXApi::dispatch(const std::string& name, const std::string& data) {
    const PageFunction* function = find(name, PageCall::Forwarded);
    return function ? std::optional(function->operation(data)) : std::nullopt;
}

std::optional<std::string> THXApi::runSynchronous(const std::string& name,
                                                  const std::string& data) {
    // The operation runs on the calling thread, so the caller waits until it is done.
    const PageFunction* function = find(name, PageCall::Synchronous);
    return function ? std::optional(function->operation(data)) : std::nullopt;
}

}  // namespace kavrin
