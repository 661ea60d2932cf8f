/*
 * Turns the command line into a ServerOptions, starting from the defaults and applying the
 * arguments from left to right, so a repeated option takes its last value. The first bad argument
 * ends the parse with an exception.
 */
#include "dashboard/src/server_options.h"

#include <charconv>

namespace kavrin::dashboard {
namespace {

// The whole text must be a decimal number: "80x" leaves a rest, "+80" and "" do not parse, and a
// value too large for int is reported through error.
int parsePort(const std::string& text) {
    int port = -1;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, port);
    if (text.empty() || error != std::errc() || stop != end || port < 0 || port > 65535) {
        throw std::invalid_argument("port must be a number from 0 to 65535, not \"" + text + "\"");
    }
    return port;
}

bool hasPrefix(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

ServerOptions parseServerOptions(const std::vector<std::string>& args) {
    static const std::string portPrefix = "--port=";
    static const std::string bindPrefix = "--bind=";
    ServerOptions options;
    for (const std::string& arg : args) {
        if (hasPrefix(arg, portPrefix)) {
            options.port = parsePort(arg.substr(portPrefix.size()));
        } else if (hasPrefix(arg, bindPrefix)) {
            options.bindAddress = arg.substr(bindPrefix.size());
            if (options.bindAddress.empty()) {
                throw std::invalid_argument("--bind needs an address");
            }
        } else if (arg == "--help" || arg == "-h") {
            // Parsing goes on after this, so a bad argument behind "--help" still throws.
            options.showHelp = true;
        } else {
            throw std::invalid_argument("unknown argument \"" + arg + "\"");
        }
    }
    return options;
}

const char* serverUsage() {
    return "usage: dashboard_server [--port=N] [--bind=ADDR]\n"
           "  --port=N     TCP port, 10080 when not given; 0 picks a free port\n"
           "  --bind=ADDR  address to listen on, 127.0.0.1 when not given\n"
           "Prints \"listening on http://ADDR:PORT\" when ready; SIGINT or SIGTERM stops it.\n";
}

}  // namespace kavrin::dashboard
