// The failure of an update step, with the reason as a line for standard error (UTF-8).
#pragma once

#include <stdexcept>
#include <string>

namespace kavrin::update {

class UpdateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace kavrin::update
