// buildEnvelope with arbitrary request texts and an operation driven by the input: the reply
// always parses as JSON, is pure ASCII, carries the parsed request as "_data" and reports an
// escaped error as "errcode" 1 with its message.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "core/api/envelope.h"
#include "core/text/json_text.h"
#include "fuzz_check.h"

using namespace kavrin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // First byte: what the operation does; the rest: request text, split at the first NUL into
    // request and a text the operation uses (member value or error message).
    const std::uint8_t mode = data[0] % 5;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto cut = rest.find('\0');
    const std::string request = rest.substr(0, cut);
    const std::string extra = cut == std::string::npos ? std::string() : rest.substr(cut + 1);

    const std::string reply = buildEnvelope(request, [&](Json& out, const Json& in) {
        switch (mode) {
            case 0:
                break;
            case 1:
                out["value"] = extra;
                break;
            case 2:
                out["value"] = extra;
                throw OperationError(extra);
            case 3:
                out["echo"] = in;
                throw std::runtime_error(extra);
            default:
                throw 42;
        }
    });

    for (const char c : reply) {
        FUZZ_CHECK(static_cast<unsigned char>(c) < 0x80);
    }
    const Json parsed = Json::parse(reply, nullptr, /*allow_exceptions=*/false);
    FUZZ_CHECK(!parsed.is_discarded());
    FUZZ_CHECK(parsed.is_object());
    FUZZ_CHECK(parsed.contains("_data"));
    FUZZ_CHECK(parsed["_data"] == parseJsonOrNull(request));
    if (mode >= 2) {
        FUZZ_CHECK(parsed.value("errcode", 0) == 1);
        FUZZ_CHECK(parsed.contains("errmsg") && parsed["errmsg"].is_string());
    } else {
        FUZZ_CHECK(!parsed.contains("errcode") || parsed["errcode"] != 1);
    }
    if (mode == 1 || mode == 2) {
        FUZZ_CHECK(parsed.contains("value") && parsed["value"].is_string());
        // A valid UTF-8 value comes back unchanged.
        bool validUtf8 = true;
        try {
            (void)Json(extra).dump();
        } catch (const Json::type_error&) {
            validUtf8 = false;
        }
        if (validUtf8) {
            FUZZ_CHECK(parsed["value"] == extra);
        }
    }
    return 0;
}
