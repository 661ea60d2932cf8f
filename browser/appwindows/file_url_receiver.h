// A window that asks the dashboard page to resolve file addresses and takes the answers.
#pragma once

#include "core/text/json_text.h"

namespace kavrin {

class FileUrlReceiver {
public:
    virtual ~FileUrlReceiver() = default;
    // The page's answer for the entry this window asked about.
    virtual void applyFileUrl(const Json& entry) = 0;
};

}  // namespace kavrin
