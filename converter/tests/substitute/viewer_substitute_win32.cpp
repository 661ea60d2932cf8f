#include "converter/tests/substitute/viewer_substitute_win32.h"

#include <filesystem>
#include <fstream>

#include "converter/com/bstr.h"
#include "converter/com/edrawings_api.h"
#include "converter/com/variant.h"
#include "converter/tests/substitute/substitute_markup_win32.h"
#include "converter/tests/substitute/substitute_module.h"
#include "converter/tests/substitute/substitute_script.h"
#include "core/text/text_codec.h"

namespace mirvox::substitute {

namespace {

constexpr const wchar_t* kMessageClass = L"MirvoxViewerSubstituteMessages";
constexpr const wchar_t* kViewClass = L"MirvoxViewerSubstituteView";
constexpr const char* kMarkupProgID = "EModelViewMarkup.EModelNonVersionSpecificMarkupControl";
constexpr UINT kPollMs = 50;

// Members reached by name; the properties keep the control's own DISPIDs.
enum : DISPID {
    kDispOpenDoc = 101,
    kDispSave,
    kDispCloseActiveDoc,
    kDispOpenMarkupFile,
    kDispPrint,
    kDispCoCreateInstance,
};

struct Member {
    const wchar_t* name;
    DISPID id;
};
constexpr Member kMembers[] = {
    {L"FileName", kDispFileName},
    {L"EnableFeatures", kDispEnableFeatures},
    {L"IsMarkupModified", kDispIsMarkupModified},
    {L"OpenDoc", kDispOpenDoc},
    {L"Save", kDispSave},
    {L"CloseActiveDoc", kDispCloseActiveDoc},
    {L"OpenMarkupFile", kDispOpenMarkupFile},
    {L"Print", kDispPrint},
    {L"CoCreateInstance", kDispCoCreateInstance},
};

LRESULT CALLBACK viewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT client;
        GetClientRect(window, &client);
        FillRect(dc, &client, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
        DrawTextW(dc, L"eDrawings viewer substitute", -1, &client,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void registerClasses() {
    static const bool registered = [] {
        WNDCLASSEXW messages{};
        messages.cbSize = sizeof messages;
        messages.lpfnWndProc = DefWindowProcW;
        messages.hInstance = moduleInstance();
        messages.lpszClassName = kMessageClass;
        RegisterClassExW(&messages);
        WNDCLASSEXW view{};
        view.cbSize = sizeof view;
        view.lpfnWndProc = viewProc;
        view.hInstance = moduleInstance();
        view.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        view.lpszClassName = kViewClass;
        RegisterClassExW(&view);
        return true;
    }();
    (void)registered;
}

// Argument `index` (in declaration order) of a call, as `type`.
HRESULT argument(DISPPARAMS* params, UINT index, VARTYPE type, Variant& value) {
    if (params == nullptr || index >= params->cArgs) {
        return DISP_E_BADPARAMCOUNT;
    }
    return VariantChangeType(value.get(), &params->rgvarg[params->cArgs - 1 - index], 0, type);
}

std::string textArgument(DISPPARAMS* params, UINT index) {
    Variant value;
    if (FAILED(argument(params, index, VT_BSTR, value))) {
        return {};
    }
    return Bstr::utf8Of(V_BSTR(value.get()));
}

bool boolArgument(DISPPARAMS* params, UINT index) {
    Variant value;
    return SUCCEEDED(argument(params, index, VT_BOOL, value)) &&
           V_BOOL(value.get()) != VARIANT_FALSE;
}

const char* flag(bool value) {
    return value ? "1" : "0";
}

}  // namespace

ViewerSubstitute::ViewerSubstitute() {
    registerClasses();
    m_messages = CreateWindowExW(0, kMessageClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 moduleInstance(), nullptr);
    SetWindowLongPtrW(m_messages, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(m_messages, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&messageProc));
    m_events = ComPtr<EventPoint>::adopt(new EventPoint(*this));
}

ViewerSubstitute::~ViewerSubstitute() {
    InPlaceDeactivate();
    DestroyWindow(m_messages);
}

LRESULT CALLBACK ViewerSubstitute::messageProc(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
    auto* self = reinterpret_cast<ViewerSubstitute*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_TIMER && self != nullptr) {
        self->runTask(static_cast<UINT_PTR>(wParam));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void ViewerSubstitute::later(unsigned milliseconds, std::function<void()> task) {
    const UINT_PTR id = m_nextTask++;
    m_tasks[id] = std::move(task);
    SetTimer(m_messages, id, milliseconds == 0 ? 1 : milliseconds, nullptr);
}

void ViewerSubstitute::runTask(UINT_PTR id) {
    KillTimer(m_messages, id);
    const auto found = m_tasks.find(id);
    if (found == m_tasks.end()) {
        return;
    }
    const auto task = std::move(found->second);
    m_tasks.erase(found);
    AddRef();  // the task may cause the control to be released
    task();
    Release();
}

void ViewerSubstitute::waitForFile(std::wstring file, std::function<void()> task) {
    later(kPollMs, [this, file = std::move(file), task = std::move(task)]() mutable {
        std::error_code ignored;
        if (std::filesystem::exists(file, ignored)) {
            task();
        } else {
            waitForFile(std::move(file), std::move(task));
        }
    });
}

void ViewerSubstitute::journal(const std::string& line) const {
    appendJournal(m_fileName, line);
}

HRESULT ViewerSubstitute::openDoc(DISPPARAMS* params, EXCEPINFO* exception) {
    const std::string fileName = textArgument(params, 0);
    m_fileName = kavrin::utf8ToWide(fileName);
    m_markupModified = false;
    journal("open " + fileName + " temp=" + flag(boolArgument(params, 1)) + " prompt=" +
            flag(boolArgument(params, 2)) + " readonly=" + flag(boolArgument(params, 3)) +
            " command=" + textArgument(params, 4) + " features=" + std::to_string(m_features));
    const Script script = readScript(m_fileName);
    if (script.openError) {
        if (exception != nullptr) {
            *exception = EXCEPINFO{};
            exception->scode = HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
            exception->bstrSource = Bstr(L"EModelViewControl").detach();
            exception->bstrDescription =
                Bstr::fromUtf8("the substitute refuses to open " + fileName).detach();
        }
        return DISP_E_EXCEPTION;
    }
    auto loaded = [this, fileName] {
        fire(kDispOnFinishedLoadingDocument, {Variant::fromUtf8(fileName)});
    };
    switch (script.load) {
        case Outcome::Complete:
            later(script.loadDelayMs, loaded);
            break;
        case Outcome::AfterFile:
            waitForFile(script.loadAfterFile, loaded);
            break;
        case Outcome::Fail:
            later(0, [this, fileName] {
                fire(kDispOnFailedLoadingDocument,
                     {Variant::fromUtf8(fileName), Variant::fromInt(-1),
                      Variant::fromUtf8("load failed")});
            });
            break;
        case Outcome::Never:
            break;
    }
    return S_OK;
}

HRESULT ViewerSubstitute::save(DISPPARAMS* params) {
    const std::string target = textArgument(params, 0);
    journal("save " + target + " saveas=" + flag(boolArgument(params, 1)) +
            " command=" + textArgument(params, 2));
    auto failed = [this, target] {
        fire(kDispOnFailedSavingDocument,
             {Variant::fromUtf8(target), Variant::fromInt(-1), Variant::fromUtf8("save failed")});
    };
    switch (readScript(m_fileName).save) {
        case Outcome::Complete:
        case Outcome::AfterFile:
            later(0, [this, target, failed] {
                std::ofstream output(std::filesystem::path(kavrin::utf8ToWide(target)),
                                     std::ios::binary | std::ios::trunc);
                output << "substitute output of " << kavrin::utf16ToUtf8(m_fileName.c_str())
                       << "\n";
                output.close();
                if (output) {
                    fire(kDispOnFinishedSavingDocument, {});
                } else {
                    failed();
                }
            });
            break;
        case Outcome::Fail:
            later(0, failed);
            break;
        case Outcome::Never:
            break;
    }
    return S_OK;
}

void ViewerSubstitute::fire(DISPID member, const std::vector<Variant>& args) {
    m_events->fire(member, args);
}

// --- IUnknown ------------------------------------------------------------------------------------

void* ViewerSubstitute::interfaceFor(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kViewControlIid) {
        return static_cast<IDispatch*>(this);
    }
    if (iid == IID_IOleObject) {
        return static_cast<IOleObject*>(this);
    }
    if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject) {
        return static_cast<IOleInPlaceObject*>(this);
    }
    if (iid == IID_IConnectionPointContainer) {
        return static_cast<IConnectionPointContainer*>(this);
    }
    return nullptr;
}

// --- IDispatch -----------------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE ViewerSubstitute::GetTypeInfoCount(UINT* count) {
    if (count == nullptr) {
        return E_POINTER;
    }
    *count = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ViewerSubstitute::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info != nullptr) {
        *info = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE ViewerSubstitute::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                                          DISPID* ids) {
    if (names == nullptr || ids == nullptr || count == 0) {
        return E_POINTER;
    }
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;
    }
    for (const auto& member : kMembers) {
        if (lstrcmpiW(member.name, names[0]) == 0) {
            ids[0] = member.id;
        }
    }
    if (ids[0] == DISPID_UNKNOWN || count > 1) {
        hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT STDMETHODCALLTYPE ViewerSubstitute::Invoke(DISPID member, REFIID, LCID, WORD flags,
                                                   DISPPARAMS* params, VARIANT* result,
                                                   EXCEPINFO* exception, UINT*) {
    const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    switch (member) {
        case kDispFileName:
            if (put) {
                return DISP_E_MEMBERNOTFOUND;
            }
            if (result != nullptr) {
                V_VT(result) = VT_BSTR;
                V_BSTR(result) = Bstr(m_fileName).detach();
            }
            return S_OK;
        case kDispEnableFeatures:
            if (put) {
                Variant value;
                const HRESULT hr = argument(params, 0, VT_I4, value);
                if (SUCCEEDED(hr)) {
                    m_features = V_I4(value.get());
                }
                return hr;
            }
            if (result != nullptr) {
                V_VT(result) = VT_I4;
                V_I4(result) = m_features;
            }
            return S_OK;
        case kDispIsMarkupModified:
            if (result != nullptr) {
                V_VT(result) = VT_BOOL;
                V_BOOL(result) = m_markupModified ? VARIANT_TRUE : VARIANT_FALSE;
            }
            return S_OK;
        case kDispOpenDoc:
            return openDoc(params, exception);
        case kDispSave:
            return save(params);
        case kDispCloseActiveDoc:
            journal("close command=" + textArgument(params, 0));
            m_fileName.clear();
            m_markupModified = false;
            return S_OK;
        case kDispOpenMarkupFile:
            journal("markup-open " + textArgument(params, 0));
            m_markupModified = true;
            return S_OK;
        case kDispPrint:
            journal(std::string("print dialog=") + flag(boolArgument(params, 0)) +
                    " params=" + textArgument(params, 1));
            return S_OK;
        case kDispCoCreateInstance: {
            const std::string progId = textArgument(params, 0);
            journal("create " + progId);
            if (result != nullptr) {
                V_VT(result) = VT_DISPATCH;
                V_DISPATCH(result) = progId == kMarkupProgID ? createSubstituteMarkup() : nullptr;
            }
            return S_OK;
        }
        default:
            return DISP_E_MEMBERNOTFOUND;
    }
}

// --- IOleObject ----------------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE ViewerSubstitute::SetClientSite(IOleClientSite* site) {
    m_site = ComPtr<IOleClientSite>(site);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ViewerSubstitute::GetClientSite(IOleClientSite** site) {
    if (site == nullptr) {
        return E_POINTER;
    }
    *site = ComPtr<IOleClientSite>(m_site).detach();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ViewerSubstitute::Close(DWORD) {
    InPlaceDeactivate();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ViewerSubstitute::DoVerb(LONG, LPMSG, IOleClientSite* site, LONG,
                                                   HWND parent, LPCRECT position) {
    if (m_view != nullptr) {
        return S_OK;
    }
    ComPtr<IOleClientSite> client(site != nullptr ? site : m_site.get());
    auto inPlaceSite = client.query<IOleInPlaceSite>(IID_IOleInPlaceSite);
    if (!inPlaceSite || inPlaceSite->CanInPlaceActivate() != S_OK) {
        return E_UNEXPECTED;
    }
    inPlaceSite->OnInPlaceActivate();
    HWND window = parent;
    inPlaceSite->GetWindow(&window);
    ComPtr<IOleInPlaceFrame> frame;
    ComPtr<IOleInPlaceUIWindow> document;
    RECT place = position != nullptr ? *position : RECT{};
    RECT clip = place;
    OLEINPLACEFRAMEINFO info{};
    info.cb = sizeof info;
    inPlaceSite->GetWindowContext(frame.put(), document.put(), &place, &clip, &info);
    m_view = CreateWindowExW(0, kViewClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                             place.left, place.top, place.right - place.left,
                             place.bottom - place.top, window, nullptr, moduleInstance(), nullptr);
    if (m_view == nullptr) {
        return HRESULT_FROM_WIN32(GetLastError());
    }
    m_inPlaceSite = inPlaceSite;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ViewerSubstitute::GetUserClassID(CLSID* clsid) {
    if (clsid == nullptr) {
        return E_POINTER;
    }
    *clsid = kViewControlClsid;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ViewerSubstitute::GetMiscStatus(DWORD, DWORD* status) {
    if (status == nullptr) {
        return E_POINTER;
    }
    *status = OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_INSIDEOUT |
              OLEMISC_CANTLINKINSIDE | OLEMISC_RECOMPOSEONRESIZE;
    return S_OK;
}

// --- IOleInPlaceObject ---------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE ViewerSubstitute::GetWindow(HWND* window) {
    if (window == nullptr) {
        return E_POINTER;
    }
    *window = m_view;
    return m_view != nullptr ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE ViewerSubstitute::InPlaceDeactivate() {
    if (m_view != nullptr) {
        DestroyWindow(m_view);
        m_view = nullptr;
    }
    if (m_inPlaceSite) {
        m_inPlaceSite->OnInPlaceDeactivate();
        m_inPlaceSite.reset();
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ViewerSubstitute::SetObjectRects(LPCRECT position, LPCRECT) {
    if (position == nullptr) {
        return E_POINTER;
    }
    if (m_view != nullptr) {
        MoveWindow(m_view, position->left, position->top, position->right - position->left,
                   position->bottom - position->top, TRUE);
    }
    return S_OK;
}

// --- IConnectionPointContainer -------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE ViewerSubstitute::EnumConnectionPoints(IEnumConnectionPoints** points) {
    if (points != nullptr) {
        *points = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE ViewerSubstitute::FindConnectionPoint(REFIID iid,
                                                                IConnectionPoint** point) {
    if (point == nullptr) {
        return E_POINTER;
    }
    if (iid != kViewControlEventsIid) {
        *point = nullptr;
        return CONNECT_E_NOCONNECTION;
    }
    *point = ComPtr<EventPoint>(m_events).detach();
    return S_OK;
}

}  // namespace mirvox::substitute
