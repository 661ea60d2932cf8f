/*
 * Runs a document conversion as one blocking call over a control that reports by events. convert
 * opens the source and waits; documentLoaded then saves it under the target name, and
 * documentSaved moves m_step on to 3 and signals the finish event. Failures and the stop button
 * signal the same event without moving the step, which is how convert tells success from an
 * aborted run. The same window and control can instead be embedded by setFileName, after which
 * conversions are refused.
 */
#include "converter/logic/conversion_window.h"

#include <exception>

#include "converter/logic/forced_delete.h"
#include "converter/logic/viewer_error.h"

namespace mirvox {

ConversionWindow::ConversionWindow(NativeWindow& window) : m_window(window) {}

ConversionWindow::~ConversionWindow() {
    // The control was given this object as its event receiver, so it is disconnected before the
    // members go. An exception leaving a destructor would end the program.
    if (m_viewer && m_handlersBound) {
        try {
            m_viewer->bindEvents(nullptr);
        } catch (const std::exception&) {
            // The control goes with the window; nothing is left to disconnect from.
        }
    }
}

bool ConversionWindow::saveAsHtml(const std::string& fileName) {
    return convert(fileName, htmlTarget());
}

bool ConversionWindow::saveAsStl(const std::string& fileName) {
    return convert(fileName, stlTarget());
}

bool ConversionWindow::saveAsEDrawings(const std::string& fileName, const std::string& extension) {
    return convert(fileName, eDrawingsTarget(extension));
}

namespace {

// Marks a conversion as running while it waits, and hides the window however it ends.
class ConversionScope {
public:
    ConversionScope(NativeWindow& window, bool& converting)
        : m_window(window), m_converting(converting), m_outer(converting) {
        m_converting = true;
    }
    ~ConversionScope() {
        // Goes back to the earlier value, not to false: a conversion started while another one
        // processes messages leaves the outer one marked as running.
        m_converting = m_outer;
        m_window.hide();
    }
    ConversionScope(const ConversionScope&) = delete;
    ConversionScope& operator=(const ConversionScope&) = delete;

private:
    NativeWindow& m_window;
    bool& m_converting;
    bool m_outer;
};

}  // namespace

bool ConversionWindow::convert(const std::string& fileName, const ConversionTarget& target) {
    if (m_embedded) {
        throw ViewerError(kRefusedWhileEmbedded);
    }
    m_saveExt = target.saveExt;
    m_window.setCaption(target.caption);
    if (!m_viewer) {
        auto control = m_window.createViewerControl();
        control->setEnableFeatures(kConversionFeatures);
        control->setSize(0, 0);
        // Stored only once it is set up, so a throw above leaves m_viewer empty and the next
        // conversion creates a control afresh.
        m_viewer = std::move(control);
        m_controlUse = ControlUse::Conversion;
    }
    if (!m_handlersBound) {
        m_viewer->bindEvents(this);
        m_handlersBound = true;
    }
    m_window.setStopButtonVisible(true);
    m_window.setTopMost();
    m_window.show();
    ConversionScope scope(m_window, m_converting);
    // Step and event are reset before openDoc: the event keeps an old signal until reset, and a
    // reset after the call could lose a completion reported during it.
    m_step = 1;
    m_finishEvent.reset();
    m_viewer->openDoc(fileName, false, false, true, "");
    waitForFinish();
    return m_step == 3;
}

void ConversionWindow::waitForFinish() {
    for (;;) {
        switch (m_finishEvent.wait(kWaitSliceMs)) {
            case WaitResult::Signalled:
                return;
            case WaitResult::TimedOut:
                m_window.repaint();
                // Without this the window would not respond while convert blocks, and a click on
                // the stop button would not get through.
                m_window.processMessages();
                break;
            case WaitResult::Failed:
                break;
        }
    }
}

void ConversionWindow::abandonConversion() {
    if (m_converting) {
        m_finishEvent.set();
    }
}

void ConversionWindow::documentLoaded(const std::string& fileName) {
    try {
        m_viewer->save(targetName(fileName, m_saveExt), false, "");
    } catch (const std::exception&) {
        // A save that threw may bring no completion event, and convert would then wait for ever.
        abandonConversion();
    }
}

void ConversionWindow::documentSaved() {
    try {
        const std::string fileName = m_viewer->fileName();
        // SolidWorks sources finish at their first completion; others are saved twice under the
        // same name. For "a.dwg" to HTML, the first event, at step 1, saves "a.dwg.html" again,
        // and the second, at step 2, finishes.
        if (isSolidWorksExt(fileExtension(fileName))) {
            m_step = 3;
            m_finishEvent.set();
        } else if (m_step == 1) {
            // Set before the save, so that a completion reported during the call counts as the
            // second one.
            m_step = 2;
            m_viewer->save(targetName(fileName, m_saveExt), false, "");
        } else if (m_step == 2) {
            m_step = 3;
            m_finishEvent.set();
        }
    } catch (const std::exception&) {
        abandonConversion();
    }
}

void ConversionWindow::documentLoadFailed() {
    abandonConversion();
}

void ConversionWindow::documentSaveFailed() {
    abandonConversion();
}

void ConversionWindow::stopConversion() {
    m_finishEvent.set();
}

void ConversionWindow::embedIn(std::int32_t clientWindow) {
    m_window.removeFrame();
    m_window.fillParent();
    m_window.setParent(static_cast<std::intptr_t>(clientWindow));
    m_window.show();
    m_window.setPosition(0, 0);
    // Nothing clears this again, so the object takes no conversion after its first embedding.
    m_embedded = true;
}

void ConversionWindow::setFileName(const std::string& fileName, std::int32_t clientWindow,
                                   std::int32_t /*crc32*/, std::int32_t /*appHandle*/) {
    if (!fileName.empty() && m_converting) {
        throw ViewerError(kRefusedWhileConverting);
    }
    m_window.setStopButtonVisible(false);
    if (fileName.empty()) {
        if (m_viewer) {
            m_viewer->closeActiveDoc("");
        }
        return;
    }
    // Only the first document embeds the window; later ones open in the same control, and their
    // clientWindow is not used.
    if (!m_viewer || m_controlUse != ControlUse::Viewer) {
        embedIn(clientWindow);
        if (m_viewer) {
            // The control of earlier conversions: it stops answering their events.
            m_viewer->bindEvents(nullptr);
            m_handlersBound = false;
            m_viewer->setEnableFeatures(kViewerFeatures);
            m_viewer->fillParent();
        } else {
            auto control = m_window.createViewerControl();
            control->setEnableFeatures(kViewerFeatures);
            control->fillParent();
            m_viewer = std::move(control);
        }
        m_controlUse = ControlUse::Viewer;
    }
    m_viewer->openDoc(fileName, false, false, true, "");
}

void ConversionWindow::resize(std::int32_t width, std::int32_t height) {
    m_window.setBounds(0, 0, width, height);
    if (m_viewer) {
        m_viewer->setSize(width, height);
    }
}

void ConversionWindow::setClientIsAutomation(bool automation) {
    m_clientIsAutomation = automation;
    if (automation) {
        m_window.setExStyle(m_window.exStyle() | kExStyleNoActivate);
    }
}

void ConversionWindow::openMarkupFile(const std::string& fileName) {
    if (m_viewer) {
        m_viewer->openMarkupFile(fileName);
    }
}

bool ConversionWindow::isMarkupModified() {
    return m_viewer ? m_viewer->isMarkupModified() : false;
}

void ConversionWindow::saveMarkup(const std::string& fileName) {
    if (!m_viewer) {
        return;
    }
    try {
        const auto markup = m_viewer->createObject(kMarkupProgID);
        if (!markup) {
            return;
        }
        const auto markupControl = markup->queryMarkupControl();
        if (!markupControl) {
            return;
        }
        // The old file goes only once the markup interface is in hand, so a failure before that
        // keeps it. For "part" it is "part.All Reviews.markup".
        forceDeleteFile(fileName + kMarkupFileSuffix);
        markupControl->saveMarkup(fileName, false);
        m_window.messageBox(kMarkupSavedMessage);
    } catch (const std::exception& failure) {
        m_window.messageBox(failure.what());
    }
}

void ConversionWindow::print(const std::string& parameters) {
    if (m_viewer) {
        m_viewer->print(true, parameters);
    }
}

}  // namespace mirvox
