// The configuration-only start: stores the dashboard server settings record and ends.
#pragma once

#include <string>

#include "ent_clas.h"

namespace kavrin {

// The value of "cmd" that selects the configuration-only start.
inline constexpr int kConfigOnlyCommand = 10080;

// The key of the server settings record in the item store.
inline constexpr const char* kServerConfKey = "IMServerConf";

// The record text for the parameters "ip", "port", "dp" and "sp" ("http" for an empty protocol).
std::string serverSettingsRecord(const TEntClas& params);

// Stores the record through THXApi::setItem and returns that operation's reply.
std::string runConfigurationOnly(const TEntClas& params);

}  // namespace kavrin
