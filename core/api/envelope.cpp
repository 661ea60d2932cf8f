#include "core/api/envelope.h"

namespace kavrin {

std::string buildEnvelope(const std::string& data,
                          const std::function<void(Json& reply, const Json& request)>& work) {
    // The request is kept apart from the reply while the work runs (adding members may move the
    // reply's storage), and takes its place at the front of the reply afterwards.
    Json reply = Json::object();
    reply["_data"] = nullptr;
    Json request = parseJsonOrNull(data);
    try {
        work(reply, request);
    } catch (const std::exception& error) {
        reply["errcode"] = 1;
        reply["errmsg"] = error.what();
    } catch (...) {
        reply["errcode"] = 1;
        reply["errmsg"] = "未知错误";
    }
    reply["_data"] = std::move(request);
    return toJsonText(reply);
}

std::string memberText(const Json& request, const char* name) {
    if (!request.is_object()) {
        throw OperationError("请求数据不是有效的JSON对象");
    }
    return memberAsText(request, name);
}

std::string oversizedCallReply() {
    return buildEnvelope("", [](Json&, const Json&) {
        throw OperationError("请求过长（超过 " + std::to_string(kLargestCallText >> 20) +
                             " M 个字符），未执行");
    });
}

}  // namespace kavrin
