// ConversionWindow: the conversion window's logic. It converts documents with the viewer control,
// shows them embedded in a client window, and serves markup and printing. The window system and
// the control are reached through NativeWindow and ViewerControl, so the logic runs against the
// real window on Windows and against fakes in tests.
//
// The window serves one use at a time. A conversion binds the completion handlers at its start;
// once setFileName has embedded the window in a client window, the handlers are unbound and
// conversions are refused. A conversion also ends with false when the control reports that it
// failed to load or to save the document.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "converter/logic/conversion_rules.h"
#include "converter/logic/finish_event.h"
#include "converter/logic/native_window.h"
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

class ConversionWindow : private ViewerEvents {
public:
    // Created with no control,, not embedded, the finish event unsignalled.
    explicit ConversionWindow(NativeWindow& window);
    ~ConversionWindow() override;
    ConversionWindow(const ConversionWindow&) = delete;
    ConversionWindow& operator=(const ConversionWindow&) = delete;

    // Conversions: true when the document was converted, false when it was aborted or the
    // control reported a failure. Return only when the conversion has ended.
    bool saveAsHtml(const std::string& fileName);
    bool saveAsStl(const std::string& fileName);
    bool saveAsEDrawings(const std::string& fileName, const std::string& extension);

    // Embedded viewer. `clientWindow` is the client window, sign-extended; `crc32` and `appHandle`
    // have no effect.
    void setFileName(const std::string& fileName, std::int32_t clientWindow, std::int32_t crc32,
                     std::int32_t appHandle);
    void resize(std::int32_t width, std::int32_t height);
    void setClientIsAutomation(bool automation);

    void openMarkupFile(const std::string& fileName);
    bool isMarkupModified();
    // Shows the outcome to the user in a message box; never raises.
    void saveMarkup(const std::string& fileName);
    void print(const std::string& parameters);

    // The abort button "中止".
    void stopConversion();

    // State of the running or last conversion.
    std::int32_t step() const { return m_step; }
    const std::string& saveExt() const { return m_saveExt; }
    bool converting() const { return m_converting; }
    bool embedded() const { return m_embedded; }

private:
    enum class ControlUse { Conversion, Viewer };

    bool convert(const std::string& fileName, const ConversionTarget& target);
    void waitForFinish();
    void embedIn(std::int32_t clientWindow);
    void abandonConversion();

    void documentLoaded(const std::string& fileName) override;
    void documentSaved() override;
    void documentLoadFailed() override;
    void documentSaveFailed() override;

    NativeWindow& m_window;
    bool m_clientIsAutomation = false;
    std::int32_t m_step = 0;
    FinishEvent m_finishEvent;
    std::string m_saveExt;
    std::unique_ptr<ViewerControl> m_viewer;
    ControlUse m_controlUse = ControlUse::Conversion;
    bool m_handlersBound = false;
    bool m_embedded = false;
    bool m_converting = false;
};

}  // namespace mirvox
