// Forced delete: removes a file even when it is read-only or hidden. Failures are swallowed;
// whether the file is gone afterwards is not reported.
#pragma once

#include <string>

namespace mirvox {

// The form of a Windows path used for the delete: "\\?\" in front of a path that contains ":"
// and does not already contain "\\?\"; any other path unchanged.
std::string longPathForm(const std::string& path);

void forceDeleteFile(const std::string& path);

}  // namespace mirvox
