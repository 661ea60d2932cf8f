// The configuration-only start: stores the dashboard server settings record and ends.
#pragma once

#include "core/settings/server_record.h"
#include "core/system/command_line.h"
#include "core/text/result.h"

namespace kavrin {

// The record of the arguments "ip", "port", "dp" and "sp" ("http" for an empty protocol).
ServerRecord configuredServerRecord(const CommandLine& options);

// Stores the record in `store` (the program's).
Status runConfigurationOnly(const CommandLine& options, const ItemStore& store);

}  // namespace kavrin
