// The window and application commands, and the two diagnostic calls.
#include "core/api/envelope.h"
#include "core/api/page_api.h"

namespace kavrin {

// Gives the window operations their target and throws when the API was built without windows, so
// callers need no null test of their own. m_windows is set only in the constructor, so the answer
// stays the same for the life of the object.
WindowCommands& PageApi::windows() const {
    if (!m_windows) {
        throw OperationError("程序窗口尚未就绪，无法执行此命令");
    }
    return *m_windows;
}

std::string PageApi::execScript(const std::string& data) const {
    return buildEnvelope(data, [this](Json& reply, const Json& request) {
        std::string name = memberText(request, "name");
        if (name.empty()) {
            // The default is filled in before the call, so the window commands get a non-empty
            // name from here.
            name = "root";
        }
        windows().execScript(name, memberText(request, "script"), memberText(request, "frameName"));
        reply["errcode"] = 0;
    });
}

std::string PageApi::showDocBrowser(const std::string& data) const {
    return buildEnvelope(data, [this](Json& reply, const Json& request) {
        reply["errcode"] = 0;
        // The request is handed on whatever its JSON type; afterGetFileUrl, by contrast, passes on
        // objects only.
        windows().showDocBrowser(request);
    });
}

std::string PageApi::afterGetFileUrl(const std::string& data) const {
    return buildEnvelope(data, [this, &data](Json& reply, const Json& request) {
        // Only text that is not JSON fails; other JSON than an object names no viewer window,
        // so nothing happens.
        if (request.is_null() && !Json::accept(data)) {
            // The valid text null also gives a null request, so the raw text has to be looked at
            // again: "null" is accepted and goes on, while "{" ends here.
            throw OperationError("请求数据不是有效的JSON");
        }
        reply["errcode"] = 0;
        // Windows are asked for only when there is an object to pass. The text [1] therefore gets
        // errcode 0 even with m_windows null, whereas {} then fails in windows().
        if (request.is_object()) {
            windows().afterGetFileUrl(request);
        }
    });
}

std::string PageApi::exitApp(const std::string& data) const {
    return buildEnvelope(data, [this](Json& reply, const Json&) {
        // Without windows this throws before errcode is set.
        windows().exitApp();
        reply["errcode"] = 0;
    });
}

std::string PageApi::apiVersion(const std::string& data) {
    return buildEnvelope(data,
                         [](Json& reply, const Json&) { reply["version"] = "20180915150505"; });
}

std::string PageApi::framedApiVersion(const std::string& data) const {
    static constexpr const char* kCaption = "提示";
    // Bypasses windows(), which would throw: without windows the boxes are left out and the reply
    // is still made.
    WindowCommands* commands = m_windows;
    if (commands) {
        commands->showInfoBox(data, kCaption);
    }
    std::string reply = apiVersion(data);
    // This box shows the whole envelope, exactly the text that is returned, not just the version.
    if (commands) {
        commands->showInfoBox(reply, kCaption);
    }
    return reply;
}

std::string PageApi::sayHelloword(const std::string& data) {
    return buildEnvelope(
        data, [](Json& reply, const Json&) { reply["value"] = "你好，林一禾，Abc, 123"; });
}

}  // namespace kavrin
