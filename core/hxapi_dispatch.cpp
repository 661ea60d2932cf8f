// The dispatcher table: message names, exactly and case-sensitively, to operations.
#include <array>
#include <utility>

#include "hxapi.h"

namespace kavrin {

namespace {

using Operation = std::string (*)(const std::string&);

// This wrapper and the next two drop the request text, because the operations behind them take no
// argument and the table needs one function type.
std::string deviceStr(const std::string&) {
    return THXApi::getDeviceStr();
}
std::string deviceId(const std::string&) {
    return THXApi::getDeviceId();
}
std::string hxDeviceId(const std::string&) {
    return THXApi::getHXDeviceId();
}

// The count must match the entries. Too small a count does not compile; too large a one leaves
// null names at the end, which the string comparisons below cannot take.
constexpr std::array<std::pair<const char*, Operation>, 20> kTable = {{
    {"apiVersion", THXApi::framedApiVersion},
    {"sayHelloword", THXApi::sayHelloword},
    {"exitApp", THXApi::exitApp},
    {"setItem", THXApi::setItem},
    {"getItem", THXApi::getItem},
    {"rmItem", THXApi::rmItem},
    {"existItem", THXApi::existItem},
    {"getDeviceStr", deviceStr},
    {"getDeviceId", deviceId},
    {"getHXDeviceId", hxDeviceId},
    {"getHXDeviceInfo", THXApi::getHXDeviceInfo},
    {"execScript", THXApi::execScript},
    {"MD5", THXApi::MD5},
    {"fileCache", THXApi::fileCache},
    {"fileIsCached", THXApi::fileIsCached},
    {"localFileIsExists", THXApi::localFileIsExists},
    {"fileSaveAs", THXApi::fileSaveAs},
    {"openFile", THXApi::openFile},
    {"showDocBrowser", THXApi::showDocBrowser},
    {"afterGetFileUrl", THXApi::afterGetFileUrl},
}};

// These names run the same functions as their plain forms but are absent from kTable, so dispatch
// returns nothing for "setItemSync".
constexpr std::array<std::pair<const char*, Operation>, 6> kSynchronous = {{
    {"setItemSync", THXApi::setItem},
    {"getItemSync", THXApi::getItem},
    {"rmItemSync", THXApi::rmItem},
    {"existItemSync", THXApi::existItem},
    {"MD5Sync", THXApi::MD5},
    {"localFileIsExistsSync", THXApi::localFileIsExists},
}};

}  // namespace

// Searches the table runSynchronous uses, so a name accepted here is also found there.
bool THXApi::isSynchronousName(const std::string& name) {
    for (const auto& entry : kSynchronous) {
        if (name == entry.first) {
            return true;
        }
    }
    return false;
}

// No value means the name is unknown, which differs from an operation that replied with an empty
// text. "setitem" does not match "setItem".
std::optional<std::string> THXApi::dispatch(const std::string& name, const std::string& data) {
    for (const auto& [entry, operation] : kTable) {
        if (name == entry) {
            return operation(data);
        }
    }
    return std::nullopt;
}

// The operation runs on the calling thread and its reply is the return value, so the caller waits
// for as long as it takes.
std::optional<std::string> THXApi::runSynchronous(const std::string& name,
                                                  const std::string& data) {
    for (const auto& [entry, operation] : kSynchronous) {
        if (name == entry) {
            return operation(data);
        }
    }
    return std::nullopt;
}

// Looks the name up without running anything, so it can be asked before dispatch.
bool THXApi::isForwardedName(const std::string& name) {
    for (const auto& entry : kTable) {
        if (name == entry.first) {
            return true;
        }
    }
    return false;
}

}  // namespace kavrin
