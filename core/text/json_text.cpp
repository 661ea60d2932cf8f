#include "core/text/json_text.h"

namespace kavrin {

namespace {
struct TooDeep {};
}  // namespace

std::string toJsonText(const Json& value) {
    return value.dump(-1, ' ', true, Json::error_handler_t::replace);
}

Json parseJsonOrNull(const std::string& text) {
    try {
        auto limitDepth = [](int depth, Json::parse_event_t, Json&) {
            if (depth > kMaxJsonDepth) {
                throw TooDeep{};
            }
            return true;
        };
        Json value = Json::parse(text, limitDepth, /*allow_exceptions=*/false);
        return value.is_discarded() ? Json() : value;
    } catch (...) {
        return Json();
    }
}

std::string memberText(const Json& request, const char* name) {
    if (!request.is_object()) {
        throw BridgeError("请求数据不是有效的JSON对象");
    }
    const auto it = request.find(name);
    if (it == request.end() || it->is_null()) {
        return {};
    }
    if (it->is_string()) {
        return it->get<std::string>();
    }
    return toJsonText(*it);
}

}  // namespace kavrin
