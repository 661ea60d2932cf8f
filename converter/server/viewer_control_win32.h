// ViewerControlWin32: the eDrawings viewer control hosted as an ActiveX control in the
// conversion window, reached through its automation interface.
#pragma once

#include <windows.h>

#include "converter/com/com_ptr.h"
#include "converter/logic/viewer_control.h"
#include "converter/server/ax_host_win32.h"
#include "converter/server/viewer_events_win32.h"

namespace mirvox {

class ViewerControlWin32 final : public ViewerControl {
public:
    // Creates the control inside `parent`; `slot` points at it for as long as it lives. Raises
    // ViewerError when the control cannot be created.
    ViewerControlWin32(HWND parent, ViewerControlWin32*& slot);
    ~ViewerControlWin32() override;
    ViewerControlWin32(const ViewerControlWin32&) = delete;
    ViewerControlWin32& operator=(const ViewerControlWin32&) = delete;

    // The parent changed its size: a control that fills it follows.
    void parentResized();

    void setEnableFeatures(std::int32_t features) override;
    void setSize(int width, int height) override;
    void fillParent() override;
    void bindEvents(ViewerEvents* handlers) override;
    void openDoc(const std::string& fileName, bool isTemp, bool promptToSave, bool readOnly,
                 const std::string& command) override;
    void save(const std::string& saveName, bool saveAs, const std::string& command) override;
    std::string fileName() override;
    void closeActiveDoc(const std::string& command) override;
    void openMarkupFile(const std::string& fileName) override;
    bool isMarkupModified() override;
    void print(bool showDialog, const std::string& parameters) override;
    std::unique_ptr<MarkupObject> createObject(const std::string& progId) override;

private:
    void disconnectEvents();

    HWND m_parent;
    ViewerControlWin32*& m_slot;
    ComPtr<AxHost> m_host;
    ComPtr<IDispatch> m_control;
    ComPtr<IConnectionPoint> m_eventPoint;
    ComPtr<ViewerEventSink> m_sink;
    DWORD m_cookie = 0;
    bool m_fillParent = false;
};

}  // namespace mirvox
