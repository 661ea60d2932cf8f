// Names for files in progress that no other writer, in this process or another, picks at the
// same time: the prefix, a random number drawn once per process and a count.
#pragma once

#include <string>
#include <string_view>

namespace kavrin {

std::string uniqueFileName(std::string_view prefix);

}  // namespace kavrin
