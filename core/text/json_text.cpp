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

std::string memberAsText(const Json& object, const char* name) {
    if (!object.is_object()) {
        return {};
    }
    const auto it = object.find(name);
    if (it == object.end() || it->is_null()) {
        return {};
    }
    if (it->is_string()) {
        return it->get<std::string>();
    }
    return toJsonText(*it);
}

}  // namespace kavrin
