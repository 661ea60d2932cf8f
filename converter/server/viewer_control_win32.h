// TViewerControlWin32: the eDrawings viewer control hosted as an ActiveX control in the
// conversion window, reached through its automation interface.
#pragma once

#include <windows.h>

#include "converter/com/com_ptr.h"
#include "converter/logic/viewer_control.h"
#include "converter/server/ax_host_win32.h"
#include "converter/server/viewer_events_win32.h"

namespace mirvox {

class TViewerControlWin32 final : public IViewerControl {
public:
    // Creates the control inside `parent`; `slot` points at it for as long as it lives. Raises
    // ViewerError when the control cannot be created.
    TViewerControlWin32(HWND parent, TViewerControlWin32*& slot);
    ~TViewerControlWin32() override;
    TViewerControlWin32(const TViewerControlWin32&) = delete;
    TViewerControlWin32& operator=(const TViewerControlWin32&) = delete;

    // The parent changed its size: a control that fills it follows.
    void parentResized();

    void setEnableFeatures(std::int32_t features) override;
    void setSize(int width, int height) override;
    void fillParent() override;
    void bindEvents(IViewerEvents* handlers) override;
    void OpenDoc(const std::string& FileName, bool IsTemp, bool PromptToSave, bool ReadOnly,
                 const std::string& CommandString) override;
    void Save(const std::string& SaveName, bool SaveAs, const std::string& CommandString) override;
    std::string FileName() override;
    void CloseActiveDoc(const std::string& CommandString) override;
    void OpenMarkupFile(const std::string& inFileName) override;
    bool IsMarkupModified() override;
    void Print(bool ShowDialogue, const std::string& ParametersString) override;
    std::unique_ptr<IMarkupObject> CoCreateInstance(const std::string& CLSIDString) override;

private:
    void disconnectEvents();

    HWND m_parent;
    TViewerControlWin32*& m_slot;
    ComPtr<TAxHost> m_host;
    ComPtr<IDispatch> m_control;
    ComPtr<IConnectionPoint> m_eventPoint;
    ComPtr<TViewerEventSink> m_sink;
    DWORD m_cookie = 0;
    bool m_fillParent = false;
};

}  // namespace mirvox
