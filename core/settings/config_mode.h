// The configuration-only start: stores the dashboard server settings record and ends.
#pragma once

#include <optional>
#include <string>

#include "core/api/param_bag.h"
#include "core/settings/server_record.h"

namespace kavrin {

// The value of "cmd" that selects the configuration-only start.
inline constexpr int kConfigOnlyCommand = 10080;

// The record text for the parameters "ip", "port", "dp" and "sp" ("http" for an empty protocol).
std::string serverSettingsRecord(const ParamBag& params);

// Stores the record in `store` (the program's); the error message when the store failed.
std::optional<std::string> runConfigurationOnly(const ParamBag& params, const ItemStore& store);

}  // namespace kavrin
