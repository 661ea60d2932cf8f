// ViewerError: a failure raised by an operation of the server. It carries the message text for
// the user or the automation client, and an OLE error code when the failure has one.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace mirvox {

class ViewerError : public std::runtime_error {
public:
    explicit ViewerError(const std::string& message, std::int32_t code = 0)
        : std::runtime_error(message), m_code(code) {}

    // The OLE error code of the failure; 0 when it has none.
    std::int32_t code() const { return m_code; }

private:
    std::int32_t m_code;
};

}  // namespace mirvox
