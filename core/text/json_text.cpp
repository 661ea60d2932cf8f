#include "core/text/json_text.h"

namespace kavrin {

namespace {

// Whether the containers of the text nest deeper than the limit, counting outside strings. For
// text that is not JSON the answer does not matter: it does not parse.
bool nestsTooDeep(const std::string& text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) {
                return true;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

}  // namespace

std::string toJsonText(const Json& value) {
    return value.dump(-1, ' ', true, Json::error_handler_t::replace);
}

Json parseJsonOrNull(const std::string& text) {
    if (nestsTooDeep(text)) {
        return Json();
    }
    try {
        Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
        if (value.is_discarded()) {
            return Json();
        }
        return value;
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
