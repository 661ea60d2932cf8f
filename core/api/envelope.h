// The reply envelope of the bridge operations: "_data" (the parsed request), "errcode" (0 or 1),
// "errmsg" on failure and the members of the operation.
#pragma once

#include <functional>
#include <string>

#include "core/text/json_text.h"

namespace kavrin {

// Builds an envelope: parses `data` into "_data", runs `work` with the reply and the request,
// and turns any error that escapes it into "errcode" 1 with its message as "errmsg" (members
// already set stay). Returns the serialised reply.
std::string buildEnvelope(const std::string& data,
                          const std::function<void(Json& reply, const Json& request)>& work);

}  // namespace kavrin
