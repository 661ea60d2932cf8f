// JSON text as the program writes and reads it: compact, pure ASCII (every character above 127
// and every control character without a short escape as a \u escape with lower-case digits),
// members kept in insertion order.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace kavrin {

using Json = nlohmann::ordered_json;

// Requests nested deeper than this are treated as text that is not JSON.
inline constexpr int kMaxJsonDepth = 512;

std::string toJsonText(const Json& value);

// The text parsed as JSON, or JSON null when it is not valid JSON (the empty text included)
// or is nested deeper than kMaxJsonDepth.
Json parseJsonOrNull(const std::string& text);

// A member of a JSON object read as text: a missing or null member reads as the empty text (so
// does every member of a value that is not an object), a string as itself, anything else as its
// JSON text.
std::string memberAsText(const Json& object, const char* name);

}  // namespace kavrin
