// The update check as a module of its own, opened at the first check: the program's start does
// not load what a check needs (the HTTP client, OpenSSL, the zip reader).
#pragma once

#include "core/update/update_check.h"

namespace kavrin::update {

inline constexpr const char* kUpdateModuleName = "hxkavrin_update";
inline constexpr const char* kUpdateCheckSymbol = "kavrinCheckForUpdate";

// The module's entry: one check, as checkForUpdate; returns its CheckOutcome. Never throws: a
// failure it could not report otherwise is a line on standard error and CheckOutcome::Interrupted.
using KavrinCheckForUpdate = int (*)(const UpdateSetup* setup);

}  // namespace kavrin::update
