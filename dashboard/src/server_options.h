// Command line of the dashboard server.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace kavrin::dashboard {

inline constexpr int kDefaultPort = 10080;

struct ServerOptions {
    std::string bindAddress = "127.0.0.1";
    int port = kDefaultPort;  // 0: any free port
    bool showHelp = false;
};

// Reads "--port=N" (0 to 65535), "--bind=ADDR" and "--help". Throws std::invalid_argument with a
// message that names the offending argument for anything else.
ServerOptions parseServerOptions(const std::vector<std::string>& args);

// The usage text printed for "--help" and after a bad argument.
const char* serverUsage();

}  // namespace kavrin::dashboard
