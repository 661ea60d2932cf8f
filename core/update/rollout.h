// The staged rollout: a PC's place among the fleet, fixed by its device id, so that raising a
// manifest's "rollout" reaches more PCs and the same PCs go first every time.
#pragma once

#include <optional>
#include <string>

namespace kavrin::update {

// The first 8 hexadecimal digits of the per-application device id (hxdeviceid) read as a
// fraction of 2^32: from 0 up to, not including, 1. Nothing when the id does not begin with 8
// hexadecimal digits.
std::optional<double> rolloutPosition(const std::string& hxDeviceId);

// Whether a PC at `position` takes a version offered to the share `rollout`: when its position
// is below it. A PC without a position takes only a version offered to everybody.
bool takesRollout(const std::optional<double>& position, double rollout);

}  // namespace kavrin::update
