// The window and application commands, and the two diagnostic calls.
#include <atomic>

#include "core/api/envelope.h"
#include "core/api/hxapi.h"

namespace kavrin {

namespace {

// Shared by the window functions below and null until setWindowCommands is called. The pointer is
// borrowed: nothing here deletes the object, so its owner must keep it alive for as long as calls
// may use it.
std::atomic<WindowCommands*> gWindowCommands{nullptr};

// Loads the pointer once, so the null test and the returned reference concern the same object even
// if setWindowCommands runs in between. With no windows set it throws, which ends the calling
// handler at that point.
WindowCommands& windows() {
    WindowCommands* commands = gWindowCommands.load();
    if (!commands) {
        throw BridgeError("程序窗口尚未就绪，无法执行此命令");
    }
    return *commands;
}

}  // namespace

void THXApi::setWindowCommands(WindowCommands* commands) {
    gWindowCommands = commands;
}

std::string THXApi::execScript(const std::string& data) {
    return buildEnvelope(data, [](Json& reply, const Json& request) {
        std::string name = memberText(request, "name");
        // An empty name is replaced here, so the window commands get a non-empty name from this
        // function.
        if (name.empty()) {
            name = "root";
        }
        windows().execScript(name, memberText(request, "script"), memberText(request, "frameName"));
        reply["errcode"] = 0;
    });
}

std::string THXApi::showDocBrowser(const std::string& data) {
    return buildEnvelope(data, [](Json& reply, const Json& request) {
        reply["errcode"] = 0;
        // The request goes on whole; no member of it is read or checked here.
        windows().showDocBrowser(request);
    });
}

std::string THXApi::afterGetFileUrl(const std::string& data) {
    return buildEnvelope(data, [](Json& reply, const Json& request) {
        // An array, a number or null is refused here, so the window commands receive only objects
        // from this function.
        if (!request.is_object()) {
            throw BridgeError("请求数据不是有效的JSON对象");
        }
        reply["errcode"] = 0;
        windows().afterGetFileUrl(request);
    });
}

std::string THXApi::exitApp(const std::string& data) {
    return buildEnvelope(data, [](Json& reply, const Json&) {
        windows().exitApp();
        reply["errcode"] = 0;
    });
}

std::string THXApi::apiVersion(const std::string& data) {
    return buildEnvelope(data,
                         [](Json& reply, const Json&) { reply["version"] = "20180915150505"; });
}

std::string THXApi::framedApiVersion(const std::string& data) {
    static constexpr const char* kCaption = "提示";
    // Reads the pointer directly, because windows() would throw when none is set, while this
    // function must still reply. The single load serves both boxes, so they go to the same object
    // or are both left out.
    WindowCommands* commands = gWindowCommands.load();
    if (commands) {
        commands->showInfoBox(data, kCaption);
    }
    std::string reply = apiVersion(data);
    if (commands) {
        commands->showInfoBox(reply, kCaption);
    }
    return reply;
}

std::string THXApi::sayHelloword(const std::string& data) {
    return buildEnvelope(
        data, [](Json& reply, const Json&) { reply["value"] = "你好，林一禾，Abc, 123"; });
}

}  // namespace kavrin
