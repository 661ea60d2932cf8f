// THXApi: the operations behind the page API `hxapi`. Each takes the request text and returns
// the reply text (an envelope, bare text or empty text). They run on the bridge dispatcher's
// thread, in render-side synchronous calls, and directly from the program itself.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/text/json_text.h"

namespace kavrin {

// The application title, used by the device identifiers.
inline constexpr const char* kApplicationTitle = "车间看图";

// What the operations need from the program's windows. The browser process installs one; the
// window operations fail with a clear message while none is installed.
class WindowCommands {
public:
    virtual ~WindowCommands() = default;
    // Starts `script` in the frame `frameName` (the main frame when empty or not found) of the
    // window called `name` ("root": the main window). Throws BridgeError when there is no such
    // window or its browser does not exist yet.
    virtual void execScript(const std::string& name, const std::string& script,
                            const std::string& frameName) = 0;
    // Opens a new document viewer window for the request (an empty one for JSON null).
    virtual void showDocBrowser(const Json& request) = 0;
    // Hands a resolved file entry to the viewer window named by its "_form".
    virtual void afterGetFileUrl(const Json& entry) = 0;
    // Ends the program without the closing sequence.
    virtual void exitApp() = 0;
    // A modal information box; returns when it has been closed.
    virtual void showInfoBox(const std::string& text, const std::string& caption) = 0;
};

// How the page script calls one function of `hxapi`.
enum class PageCall {
    InPage,       // answered by the page script itself
    Forwarded,    // handed to the dispatcher; the reply comes through $hxapi.currCallBack
    Synchronous,  // answered before the function returns
};

// One function of the page API: the page script's list of functions, the dispatcher and the
// synchronous road all come from one table of these.
struct PageFunction {
    const char* name;
    PageCall call;
    bool sendsRequest;  // false: the function's argument is never sent
    bool returnsText;   // false: the function returns nothing to the page
    std::string (*operation)(const std::string& request);  // none for InPage
};

class THXApi {
public:
    THXApi() = delete;

    // Every function of `hxapi`, in the order the page lists them.
    static const std::vector<PageFunction>& pageFunctions();
    // The same table as the page script reads it: a JSON array of
    // [name, "page" | "forwarded" | "synchronous", sends its request, returns text].
    static std::string pageFunctionsJson();

    static void setWindowCommands(WindowCommands* commands);

    // Runs the operation named by a bridge message and returns its reply; nothing when the
    // name is not one of the dispatcher's.
    static std::optional<std::string> dispatch(const std::string& name, const std::string& data);
    // Whether a page function is forwarded to the dispatcher under this name.
    static bool isForwardedName(const std::string& name);
    // Runs a page function that answers at once (setItemSync, getItemSync, rmItemSync,
    // existItemSync, MD5Sync, localFileIsExistsSync); nothing for any other name.
    static std::optional<std::string> runSynchronous(const std::string& name,
                                                     const std::string& data);
    static bool isSynchronousName(const std::string& name);
    // apiVersion framed by two information boxes titled "提示": the request text first, then
    // the reply text.
    static std::string framedApiVersion(const std::string& data);

    // Item store ("key", "val"): envelopes with "content".
    static std::string setItem(const std::string& data);
    static std::string getItem(const std::string& data);
    static std::string existItem(const std::string& data);
    static std::string rmItem(const std::string& data);

    // Device identity: bare text, and the device information record.
    static std::string getDeviceStr();
    static std::string getDeviceId();
    static std::string getHXDeviceId();
    static std::string getHXDeviceInfo(const std::string& data);

    // File services.
    static std::string openFile(const std::string& data);
    static std::string MD5(const std::string& data);
    static std::string fileCache(const std::string& data);
    static std::string fileIsCached(const std::string& data);
    static std::string localFileIsExists(const std::string& data);
    static std::string fileSaveAs(const std::string& data);

    // Window and application commands.
    static std::string execScript(const std::string& data);
    static std::string showDocBrowser(const std::string& data);
    static std::string afterGetFileUrl(const std::string& data);
    static std::string exitApp(const std::string& data);
    static std::string apiVersion(const std::string& data);
    static std::string sayHelloword(const std::string& data);
};

}  // namespace kavrin
