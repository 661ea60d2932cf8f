// The failure of an installation step, with a text meant for the user (UTF-8).
#pragma once

#include <stdexcept>
#include <string>

namespace kavrin::installer {

class InstallError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace kavrin::installer
