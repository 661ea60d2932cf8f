// TMainForm: the conversion window's logic. It converts documents with the viewer control,
// shows them embedded in a client window, and serves markup and printing. The window system and
// the control are reached through IFormWindow and IViewerControl, so the logic runs against the
// real window on Windows and against fakes in tests.
//
// The window serves one use at a time. A conversion binds the completion handlers at its start;
// once vSetFileName has embedded the window in a client window, the handlers are unbound and
// conversions are refused. A conversion also ends with false when the control reports that it
// failed to load or to save the document.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "converter/logic/conversion_rules.h"
#include "converter/logic/finish_event.h"
#include "converter/logic/form_window.h"
#include "converter/logic/viewer_control.h"

namespace mirvox {

// EnableFeatures values of the two uses.
inline constexpr std::int32_t kConversionFeatures = 16384;  // 0x4000
inline constexpr std::int32_t kViewerFeatures = 528920;     // 0x81218

inline constexpr const char* kMarkupProgID =
    "EModelViewMarkup.EModelNonVersionSpecificMarkupControl";
inline constexpr const char* kMarkupFileSuffix = ".All Reviews.markup";
inline constexpr const char* kMarkupSavedMessage = "点确定完成操作！";
inline constexpr const char* kRefusedWhileEmbedded = "文档正嵌入客户窗口显示，不能转化";
inline constexpr const char* kRefusedWhileConverting = "正在转化文档，不能同时嵌入显示";

// The conversion waits for its end in steps of this many milliseconds.
inline constexpr unsigned kWaitSliceMs = 10;

class TMainForm : private IViewerEvents {
public:
    // FormCreate: no control, not embedded, the finish event unsignalled.
    explicit TMainForm(IFormWindow& window);
    ~TMainForm() override;
    TMainForm(const TMainForm&) = delete;
    TMainForm& operator=(const TMainForm&) = delete;

    // Conversions: true when the document was converted, false when it was aborted or the
    // control reported a failure. Return only when the conversion has ended.
    bool SaveAsHTML(const std::string& AFileName);
    bool SaveAsSTL(const std::string& AFileName);
    bool SaveAseDrawings(const std::string& AFileName, const std::string& ADesExtName);

    // Embedded viewer. `AHandle` is the client window, sign-extended; `ACRC32` and `AppHandle`
    // have no effect.
    void vSetFileName(const std::string& AFileName, std::int32_t AHandle, std::int32_t ACRC32,
                      std::int32_t AppHandle);
    void SetPos(std::int32_t Width, std::int32_t Height);
    void ClientIsAutomation(bool AValue);

    void OpenMarkupFile(const std::string& AFileName);
    bool IsMarkupModified();
    // Shows the outcome to the user in a message box; never raises.
    void ShowSaveMarkup(const std::string& AFileName);
    void Print(const std::string& AParam);

    // The abort button "中止".
    void btnStopClick();

    // State of the running or last conversion.
    std::int32_t step() const { return FStep; }
    const std::string& saveExt() const { return FSaveExt; }
    bool converting() const { return FConverting; }
    bool embedded() const { return FEmbedded; }

private:
    enum class TControlUse { Conversion, Viewer };

    bool convert(const std::string& AFileName, const TConversionTarget& target);
    void waitForFinish();
    void embedIn(std::int32_t AHandle);
    void abandonConversion();

    void OnFinishedLoadingDocument(const std::string& FileName) override;
    void OnFinishedSavingDocument() override;
    void OnFailedLoadingDocument() override;
    void OnFailedSavingDocument() override;

    IFormWindow& FWindow;
    bool FClientIsAutomation = false;
    std::int32_t FStep = 0;
    TFinishEvent FFinishEvent;
    std::string FSaveExt;
    std::unique_ptr<IViewerControl> evViewDoc;
    TControlUse FControlUse = TControlUse::Conversion;
    bool FHandlersBound = false;
    bool FEmbedded = false;
    bool FConverting = false;
};

}  // namespace mirvox
