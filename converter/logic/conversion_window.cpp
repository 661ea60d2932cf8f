#include "converter/logic/main_form.h"

#include <exception>

#include "converter/logic/forced_delete.h"
#include "converter/logic/viewer_error.h"

namespace mirvox {

TMainForm::TMainForm(IFormWindow& window) : FWindow(window) {}

TMainForm::~TMainForm() {
    if (evViewDoc && FHandlersBound) {
        try {
            evViewDoc->bindEvents(nullptr);
        } catch (const std::exception&) {
            // The control goes with the window; nothing is left to disconnect from.
        }
    }
}

bool TMainForm::SaveAsHTML(const std::string& AFileName) {
    return convert(AFileName, htmlTarget());
}

bool TMainForm::SaveAsSTL(const std::string& AFileName) {
    return convert(AFileName, stlTarget());
}

bool TMainForm::SaveAseDrawings(const std::string& AFileName, const std::string& ADesExtName) {
    return convert(AFileName, eDrawingsTarget(ADesExtName));
}

namespace {

// Marks a conversion as running while it waits, and hides the window however it ends.
class TConversionScope {
public:
    TConversionScope(IFormWindow& window, bool& converting)
        : m_window(window), m_converting(converting), m_outer(converting) {
        m_converting = true;
    }
    ~TConversionScope() {
        m_converting = m_outer;
        m_window.hide();
    }
    TConversionScope(const TConversionScope&) = delete;
    TConversionScope& operator=(const TConversionScope&) = delete;

private:
    IFormWindow& m_window;
    bool& m_converting;
    bool m_outer;
};

}  // namespace

bool TMainForm::convert(const std::string& AFileName, const TConversionTarget& target) {
    if (FEmbedded) {
        throw ViewerError(kRefusedWhileEmbedded);
    }
    FSaveExt = target.saveExt;
    FWindow.setCaption(target.caption);
    if (!evViewDoc) {
        auto control = FWindow.createViewerControl();
        control->setEnableFeatures(kConversionFeatures);
        control->setSize(0, 0);
        evViewDoc = std::move(control);
        FControlUse = TControlUse::Conversion;
    }
    if (!FHandlersBound) {
        evViewDoc->bindEvents(this);
        FHandlersBound = true;
    }
    FWindow.setStopButtonVisible(true);
    FWindow.setTopMost();
    FWindow.show();
    TConversionScope scope(FWindow, FConverting);
    FStep = 1;
    FFinishEvent.reset();
    evViewDoc->OpenDoc(AFileName, false, false, true, "");
    waitForFinish();
    return FStep == 3;
}

void TMainForm::waitForFinish() {
    for (;;) {
        switch (FFinishEvent.wait(kWaitSliceMs)) {
            case TWaitResult::Signalled:
                return;
            case TWaitResult::TimedOut:
                FWindow.repaint();
                FWindow.processMessages();
                break;
            case TWaitResult::Failed:
                break;
        }
    }
}

void TMainForm::abandonConversion() {
    if (FConverting) {
        FFinishEvent.set();
    }
}

void TMainForm::OnFinishedLoadingDocument(const std::string& FileName) {
    try {
        evViewDoc->Save(targetName(FileName, FSaveExt), false, "");
    } catch (const std::exception&) {
        abandonConversion();
    }
}

void TMainForm::OnFinishedSavingDocument() {
    try {
        const std::string fileName = evViewDoc->FileName();
        if (isSolidWorksExt(ExtractFileExt(fileName))) {
            FStep = 3;
            FFinishEvent.set();
        } else if (FStep == 1) {
            FStep = 2;
            evViewDoc->Save(targetName(fileName, FSaveExt), false, "");
        } else if (FStep == 2) {
            FStep = 3;
            FFinishEvent.set();
        }
    } catch (const std::exception&) {
        abandonConversion();
    }
}

void TMainForm::OnFailedLoadingDocument() {
    abandonConversion();
}

void TMainForm::OnFailedSavingDocument() {
    abandonConversion();
}

void TMainForm::btnStopClick() {
    FFinishEvent.set();
}

void TMainForm::embedIn(std::int32_t AHandle) {
    FWindow.removeFrame();
    FWindow.fillParent();
    FWindow.setParent(static_cast<std::intptr_t>(AHandle));
    FWindow.show();
    FWindow.setPosition(0, 0);
    FEmbedded = true;
}

void TMainForm::vSetFileName(const std::string& AFileName, std::int32_t AHandle,
                             std::int32_t /*ACRC32*/, std::int32_t /*AppHandle*/) {
    if (!AFileName.empty() && FConverting) {
        throw ViewerError(kRefusedWhileConverting);
    }
    FWindow.setStopButtonVisible(false);
    if (AFileName.empty()) {
        if (evViewDoc) {
            evViewDoc->CloseActiveDoc("");
        }
        return;
    }
    if (!evViewDoc || FControlUse != TControlUse::Viewer) {
        embedIn(AHandle);
        if (evViewDoc) {
            // The control of earlier conversions: it stops answering their events.
            evViewDoc->bindEvents(nullptr);
            FHandlersBound = false;
            evViewDoc->setEnableFeatures(kViewerFeatures);
            evViewDoc->fillParent();
        } else {
            auto control = FWindow.createViewerControl();
            control->setEnableFeatures(kViewerFeatures);
            control->fillParent();
            evViewDoc = std::move(control);
        }
        FControlUse = TControlUse::Viewer;
    }
    evViewDoc->OpenDoc(AFileName, false, false, true, "");
}

void TMainForm::SetPos(std::int32_t Width, std::int32_t Height) {
    FWindow.setBounds(0, 0, Width, Height);
    if (evViewDoc) {
        evViewDoc->setSize(Width, Height);
    }
}

void TMainForm::ClientIsAutomation(bool AValue) {
    FClientIsAutomation = AValue;
    if (AValue) {
        FWindow.setExStyle(FWindow.exStyle() | kExStyleNoActivate);
    }
}

void TMainForm::OpenMarkupFile(const std::string& AFileName) {
    if (evViewDoc) {
        evViewDoc->OpenMarkupFile(AFileName);
    }
}

bool TMainForm::IsMarkupModified() {
    return evViewDoc ? evViewDoc->IsMarkupModified() : false;
}

void TMainForm::ShowSaveMarkup(const std::string& AFileName) {
    if (!evViewDoc) {
        return;
    }
    try {
        const auto markup = evViewDoc->CoCreateInstance(kMarkupProgID);
        if (!markup) {
            return;
        }
        const auto markupControl = markup->QueryMarkupControl();
        if (!markupControl) {
            return;
        }
        forceDeleteFile(AFileName + kMarkupFileSuffix);
        markupControl->SaveMarkup(AFileName, false);
        FWindow.messageBox(kMarkupSavedMessage);
    } catch (const std::exception& failure) {
        FWindow.messageBox(failure.what());
    }
}

void TMainForm::Print(const std::string& AParam) {
    if (evViewDoc) {
        evViewDoc->Print(true, AParam);
    }
}

}  // namespace mirvox
