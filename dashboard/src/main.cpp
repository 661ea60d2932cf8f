// dashboard_server: a stand-in for the dashboard server ("IM服务器") on this machine. It serves
// the dashboard page at /kavrin/, test documents under /docs/ and /echo.
#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "dashboard/src/document_routes.h"
#include "dashboard/src/page_routes.h"
#include "dashboard/src/server_options.h"
#include "dashboard/src/stop_signal.h"

namespace {

using namespace kavrin::dashboard;

std::string hostForUrl(const std::string& address) {
    return address.find(':') == std::string::npos ? address : "[" + address + "]";
}

const char* reasonOf(int status) {
    switch (status) {
        case 400:
            return "请求参数错误";
        case 404:
            return "未找到";
        case 405:
            return "不支持的请求方法";
        default:
            return "服务器错误";
    }
}

// Address reuse lets the server start again at once after a stop; port sharing (which the
// library also switches on by default) would let a second server take over half of the
// connections of a running one instead of reporting the busy port.
void exclusivePort(socket_t socket) {
    int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

void installHandlers(httplib::Server& server) {
    server.set_socket_options(exclusivePort);
    registerPageRoutes(server);
    registerDocumentRoutes(server);
    server.set_error_handler([](const httplib::Request& request, httplib::Response& response) {
        if (response.body.empty()) {
            response.set_content(std::to_string(response.status) + " " + reasonOf(response.status) +
                                     "：" + request.path + "\n",
                                 "text/plain; charset=utf-8");
        }
    });
    server.set_logger([](const httplib::Request& request, const httplib::Response& response) {
        std::fprintf(stderr, "%s %s -> %d\n", request.method.c_str(), request.target.c_str(),
                     response.status);
    });
}

}  // namespace

int main(int argc, char** argv) {
    ServerOptions options;
    try {
        options = parseServerOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& error) {
        std::cerr << "dashboard_server: " << error.what() << "\n" << serverUsage();
        return 2;
    }
    if (options.showHelp) {
        std::cout << serverUsage();
        return 0;
    }

    httplib::Server server;
    installHandlers(server);
    std::atomic<bool> serving{true};
    StopSignal stopSignal([&server, &serving] {
        // A signal may come before the server has entered its loop, and stop() only ends a
        // running server.
        while (serving && !server.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        server.stop();
    });

    int port = options.port;
    if (port == 0) {
        port = server.bind_to_any_port(options.bindAddress);
    } else if (!server.bind_to_port(options.bindAddress, port)) {
        port = -1;
    }
    if (port < 0) {
        serving = false;
        std::cerr << "dashboard_server: cannot listen on " << options.bindAddress << ":"
                  << options.port << " (address not usable or port in use)\n";
        return 1;
    }
    std::cout << "listening on http://" << hostForUrl(options.bindAddress) << ":" << port
              << std::endl;
    const bool stoppedCleanly = server.listen_after_bind();
    serving = false;
    return stoppedCleanly ? 0 : 1;
}
