// PageApi: the operations behind the page API `hxapi`, built from the parts they work on. Each
// operation takes the request text and returns the reply text (an envelope, bare text or empty
// text). They run on the bridge dispatcher's thread, in render-side synchronous calls, and
// directly from the program itself; the parts are safe to use from any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/api/window_commands.h"
#include "core/files/executable_check.h"
#include "core/files/file_cache.h"
#include "core/files/shell_open.h"
#include "core/origin/dashboard_origin.h"
#include "core/store/item_store.h"
#include "core/system/device_identity.h"
#include "core/text/json_text.h"

namespace kavrin {

// The application title, used by the device identifiers.
inline constexpr const char* kApplicationTitle = "车间看图";

class PageApi;

// How the page script calls one function of `hxapi`.
enum class PageCall {
    InPage,       // answered by the page script itself
    Forwarded,    // handed to the dispatcher; the reply comes through $hxapi.currCallBack
    Synchronous,  // answered before the function returns
};

// How long a function's operation may take.
enum class PageWork {
    Quick,
    // A download, an external command or a modal box: the dispatcher runs it on a thread of its
    // own, so that it holds back only the later callback-style calls of its own window.
    MayTakeLong,
};

// One function of the page API: the page script's list of functions, the dispatcher and the
// synchronous road all come from one table of these.
struct PageFunction {
    using Operation = std::string (*)(const PageApi& api, const std::string& request);

    const char* name;
    PageCall call;
    bool sendsRequest;    // false: the function's argument is never sent
    bool returnsText;     // false: the function returns nothing to the page
    Operation operation;  // none for InPage
    PageWork work = PageWork::Quick;
};

// What a page API is built from.
struct PageParts {
    ItemStore store;        // the items of setItem, getItem, existItem and rmItem
    FileCache cache;        // openFile's downloads: folder and limits
    DeviceIdentity device;  // the queries behind the device identifiers
    ShellOpener& opener;    // how openFile opens a document; must outlive the page API
    // The program's windows; without them the window operations fail with a clear message.
    // Must outlive the page API.
    WindowCommands* windows = nullptr;
    // What else judges whether a document would run (the system's MIME database); none: its
    // name and content alone. Must outlive the page API.
    const TypeJudge* types = nullptr;
    // Shows long downloads and lets the person cancel them; none: nothing is shown. Must
    // outlive the page API.
    DownloadDisplay* display = nullptr;

    // The program's parts: the store in "res/local" and the cache in "local/files" below the
    // program folder, the platform's device queries and the desktop's opener.
    static PageParts forProgram(WindowCommands* windows);
};

class PageApi {
public:
    explicit PageApi(PageParts parts);
    PageApi(const PageApi&) = delete;
    PageApi& operator=(const PageApi&) = delete;

    // Every function of `hxapi`, in the order the page lists them.
    static const std::vector<PageFunction>& pageFunctions();
    // The same table as the page script reads it: a JSON array of
    // [name, "page" | "forwarded" | "synchronous", sends its request, returns text].
    static std::string pageFunctionsJson();

    // Whether a page function is forwarded to the dispatcher under this name.
    static bool isForwardedName(const std::string& name);
    static bool isSynchronousName(const std::string& name);
    // Whether the function of this name may take long.
    static bool mayTakeLong(const std::string& name);

    // Runs the operation named by a bridge message and returns its reply; nothing when the
    // name is not one of the dispatcher's.
    std::optional<std::string> dispatch(const std::string& name, const std::string& data) const;
    // Runs a page function that answers at once (setItemSync, getItemSync, rmItemSync,
    // existItemSync, MD5Sync, localFileIsExistsSync); nothing for any other name.
    std::optional<std::string> runSynchronous(const std::string& name,
                                              const std::string& data) const;

    // The dashboard server's origin: the only origin whose frames may call the page API, and
    // the only host whose certificate errors are accepted. Changes while the program runs.
    DashboardOrigin& dashboard() { return m_dashboard; }
    const DashboardOrigin& dashboard() const { return m_dashboard; }
    const ItemStore& store() const { return m_store; }
    const FileCache& cache() const { return m_cache; }

    // apiVersion framed by two information boxes titled "提示": the request text first, then
    // the reply text.
    std::string framedApiVersion(const std::string& data) const;

    // Item store ("key", "val"): envelopes with "content".
    std::string setItem(const std::string& data) const;
    std::string getItem(const std::string& data) const;
    std::string existItem(const std::string& data) const;
    std::string rmItem(const std::string& data) const;

    // Device identity: bare text, and the device information record.
    std::string getDeviceStr() const;
    std::string getDeviceId() const;
    std::string getHXDeviceId() const;
    std::string getHXDeviceInfo(const std::string& data) const;

    // File services.
    std::string openFile(const std::string& data) const;
    static std::string MD5(const std::string& data);
    static std::string fileCache(const std::string& data);
    static std::string fileIsCached(const std::string& data);
    static std::string localFileIsExists(const std::string& data);
    static std::string fileSaveAs(const std::string& data);

    // Window and application commands.
    std::string execScript(const std::string& data) const;
    std::string showDocBrowser(const std::string& data) const;
    std::string afterGetFileUrl(const std::string& data) const;
    std::string exitApp(const std::string& data) const;
    static std::string apiVersion(const std::string& data);
    static std::string sayHelloword(const std::string& data);

private:
    WindowCommands& windows() const;

    ItemStore m_store;
    FileCache m_cache;
    DeviceIdentity m_device;
    ShellOpener& m_opener;
    WindowCommands* m_windows;
    const TypeJudge* m_types;
    DownloadDisplay* m_display;
    DashboardOrigin m_dashboard;
};

}  // namespace kavrin
