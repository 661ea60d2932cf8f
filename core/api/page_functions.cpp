// The page API's one table: message names, exactly and case-sensitively, to how they are called
// and to their operations.
#include "core/api/page_api.h"

#include <string_view>
#include <unordered_map>
#include <algorithm>

namespace kavrin {

namespace {

// A table entry's operation from a member of the page API.
template <std::string (PageApi::*member)(const std::string&) const>
std::string run(const PageApi& api, const std::string& data) {
    // The member is a template argument, not a captured value, so each instance is a plain
    // function whose address fits PageFunction::Operation.
    return (api.*member)(data);
}

// A table entry's operation from a function that needs no part of the page API.
template <std::string (*function)(const std::string&)>
std::string runAlone(const PageApi&, const std::string& data) {
    // The PageApi parameter is unused and exists only so that the signature matches Operation.
    return function(data);
}

// The three device getters take no request text, so run does not fit them; these wrappers accept
// the text and drop it.
std::string deviceStr(const PageApi& api, const std::string&) {
    return api.getDeviceStr();
}
std::string deviceId(const PageApi& api, const std::string&) {
    return api.getDeviceId();
}
std::string hxDeviceId(const PageApi& api, const std::string&) {
    return api.getHXDeviceId();
}

// Returns the table entry of this name if it is called in the given way, otherwise null. A name
// alone is not enough: "MD5" with Synchronous gives null although the table has it, because only
// "MD5Sync" is synchronous.
const PageFunction* find(const std::string& name, PageCall call) {
    // Every call looks its name up: by hash, not through the table.
    static const auto byName = [] {
        // The keys view the name literals and the values point into the vector of pageFunctions.
        // Both stay valid because that vector is static and const, so its entries never move. The
        // map is built once, even when several threads make the first call.
        std::unordered_map<std::string_view, const PageFunction*> names;
        for (const PageFunction& function : PageApi::pageFunctions()) {
            // emplace keeps the first entry of a name, so a second row with the same name would be
            // listed to the page but never found here.
            names.emplace(function.name, &function);
        }
        return names;
    }();
    const auto it = byName.find(name);
    // Comparing the call also keeps "test" from being run: its operation is null, and dispatch and
    // runSynchronous ask only for Forwarded and Synchronous entries.
    return it != byName.end() && it->second->call == call ? it->second : nullptr;
}

}  // namespace

const std::vector<PageFunction>& PageApi::pageFunctions() {
    using enum PageCall;
    using enum PageWork;
    // Rows are positional: name, call, sendsRequest, returnsText, operation, work. A row that
    // stops at the operation is Quick. Paired names such as setItem and setItemSync share one
    // operation and differ only in how they are called. The name apiVersion runs framedApiVersion,
    // whose information boxes make it MayTakeLong. A Forwarded or Synchronous row must have an
    // operation, because the callers invoke it without a null test.
    static const std::vector<PageFunction> functions = {
        {"test", InPage, true, true, nullptr},
        {"apiVersion", Forwarded, true, false, run<&PageApi::framedApiVersion>, MayTakeLong},
        {"sayHelloword", Forwarded, true, false, runAlone<&PageApi::sayHelloword>},
        {"exitApp", Forwarded, false, true, run<&PageApi::exitApp>},
        {"setItem", Forwarded, true, true, run<&PageApi::setItem>},
        {"getItem", Forwarded, true, true, run<&PageApi::getItem>},
        {"rmItem", Forwarded, true, true, run<&PageApi::rmItem>},
        {"existItem", Forwarded, true, true, run<&PageApi::existItem>},
        {"getDeviceStr", Forwarded, false, true, deviceStr, MayTakeLong},
        {"getDeviceId", Forwarded, false, true, deviceId, MayTakeLong},
        {"getHXDeviceId", Forwarded, false, true, hxDeviceId, MayTakeLong},
        {"getHXDeviceInfo", Forwarded, true, true, run<&PageApi::getHXDeviceInfo>, MayTakeLong},
        {"execScript", Forwarded, true, true, run<&PageApi::execScript>},
        {"MD5", Forwarded, true, true, runAlone<&PageApi::MD5>},
        {"MD5Sync", Synchronous, true, true, runAlone<&PageApi::MD5>},
        {"fileCache", Forwarded, true, true, runAlone<&PageApi::fileCache>},
        {"fileIsCached", Forwarded, true, true, runAlone<&PageApi::fileIsCached>},
        {"localFileIsExists", Forwarded, true, true, runAlone<&PageApi::localFileIsExists>},
        {"fileSaveAs", Forwarded, true, true, runAlone<&PageApi::fileSaveAs>},
        {"openFile", Forwarded, true, true, run<&PageApi::openFile>, MayTakeLong},
        {"showDocBrowser", Forwarded, true, true, run<&PageApi::showDocBrowser>},
        {"afterGetFileUrl", Forwarded, true, true, run<&PageApi::afterGetFileUrl>},
        {"localFileIsExistsSync", Synchronous, true, true, runAlone<&PageApi::localFileIsExists>},
        {"setItemSync", Synchronous, true, true, run<&PageApi::setItem>},
        {"getItemSync", Synchronous, true, true, run<&PageApi::getItem>},
        {"rmItemSync", Synchronous, true, true, run<&PageApi::rmItem>},
        {"existItemSync", Synchronous, true, true, run<&PageApi::existItem>},
    };
    return functions;
}

std::string PageApi::pageFunctionsJson() {
    Json table = Json::array();
    for (const PageFunction& function : pageFunctions()) {
        // Whatever is neither InPage nor Forwarded becomes "synchronous", so a new PageCall value
        // needs a branch of its own here.
        const char* call = function.call == PageCall::InPage      ? "page"
                           : function.call == PageCall::Forwarded ? "forwarded"
                                                                  : "synchronous";
        // The exitApp row, for example, becomes ["exitApp","forwarded",false,true]. The operation
        // and the work stay out, so the page does not learn which functions may be slow.
        table.push_back(
            Json::array({function.name, call, function.sendsRequest, function.returnsText}));
    }
    return toJsonText(table);
}

bool PageApi::isSynchronousName(const std::string& name) {
    return find(name, PageCall::Synchronous) != nullptr;
}

// Scans the table because find needs a PageCall, and this question is asked of a name however it
// is called. An unknown name gives false, the same answer as a Quick one.
bool PageApi::mayTakeLong(const std::string& name) {
    const auto& functions = pageFunctions();
    return std::any_of(functions.begin(), functions.end(), [&](const PageFunction& function) {
        return function.work == PageWork::MayTakeLong && name == function.name;
    });
}

bool PageApi::isForwardedName(const std::string& name) {
    return find(name, PageCall::Forwarded) != nullptr;
}

std::optional<std::string> PageApi::dispatch(const std::string& name,
                                             const std::string& data) const {
    const PageFunction* function = find(name, PageCall::Forwarded);
    // An empty optional means the name is not a forwarded one. An operation that replies with
    // empty text, such as fileCache, still gives a filled optional, so callers must test the
    // optional and not the text.
    return function ? std::optional(function->operation(*this, data)) : std::nullopt;
}

std::optional<std::string> PageApi::runSynchronous(const std::string& name,
                                                   const std::string& data) const {
    // Only Synchronous entries match: "getItemSync" runs getItem, while "getItem" itself gives
    // nothing here. The operation runs on the calling thread, which waits for the reply.
    const PageFunction* function = find(name, PageCall::Synchronous);
    return function ? std::optional(function->operation(*this, data)) : std::nullopt;
}

}  // namespace kavrin
