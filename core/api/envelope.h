// The reply envelope of the bridge operations: "_data" (the parsed request), "errcode" (0 or 1),
// "errmsg" on failure and the members of the operation.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "core/text/json_text.h"
#include "core/text/result.h"

namespace kavrin {

// Builds an envelope: parses `data` into "_data", runs `work` with the reply and the request,
// and turns any error that escapes it into "errcode" 1 with its message as "errmsg" (members
// already set stay). Returns the serialised reply.
std::string buildEnvelope(const std::string& data,
                          const std::function<void(Json& reply, const Json& request)>& work);

// A member of a request object read as text (memberAsText). Throws OperationError when the
// request is not a JSON object.
std::string memberText(const Json& request, const char* name);

// The longest argument of one call, in UTF-16 code units. A longer one is refused unread.
inline constexpr std::size_t kLargestCallText = std::size_t{16} << 20;

// The reply to an admitted call whose argument is too long: "errcode" 1, nothing read, nothing
// run ("_data" is null).
std::string oversizedCallReply();

}  // namespace kavrin
