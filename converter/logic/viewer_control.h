// The eDrawings viewer control as the conversion window uses it: the members, arguments and events
// it relies on, and the markup object the control creates. The hosted ActiveX control implements
// it on Windows; tests use a substitute. Every member may raise ViewerError.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace mirvox {

// The handlers of the control's events. They run on the window's thread, from its message
// processing.
class ViewerEvents {
public:
    virtual ~ViewerEvents() = default;
    // The control's events, by their names and DISPIDs: OnFinishedLoadingDocument (3),
    // OnFinishedSavingDocument (4), OnFailedLoadingDocument (5), OnFailedSavingDocument (6).
    virtual void documentLoaded(const std::string& fileName) = 0;
    virtual void documentSaved() = 0;
    virtual void documentLoadFailed() = 0;
    virtual void documentSaveFailed() = 0;
};

// The markup interface of the markup object; its markup save method writes the markup of the
// document `fileName`.
class MarkupControl {
public:
    virtual ~MarkupControl() = default;
    // Raises ViewerError with the markup object's error description, or the system's text for
    // the code when it left none, when the save fails.
    virtual void saveMarkup(const std::string& fileName, bool flag) = 0;
};

// The object the control's CoCreateInstance returns.
class MarkupObject {
public:
    virtual ~MarkupObject() = default;
    // The markup interface; nothing when the object does not offer it.
    virtual std::unique_ptr<MarkupControl> queryMarkupControl() = 0;
};

// Each member calls the control's automation member of the same name in the control's own
// spelling (openDoc: OpenDoc, fileName: the property FileName, createObject: CoCreateInstance).
class ViewerControl {
public:
    virtual ~ViewerControl() = default;

    virtual void setEnableFeatures(std::int32_t features) = 0;
    virtual void setSize(int width, int height) = 0;
    virtual void fillParent() = 0;

    // Connects the completion and failure events to `handlers`; nullptr disconnects them.
    virtual void bindEvents(ViewerEvents* handlers) = 0;

    virtual void openDoc(const std::string& fileName, bool isTemp, bool promptToSave, bool readOnly,
                         const std::string& command) = 0;
    virtual void save(const std::string& saveName, bool saveAs, const std::string& command) = 0;
    virtual std::string fileName() = 0;
    virtual void closeActiveDoc(const std::string& command) = 0;
    virtual void openMarkupFile(const std::string& fileName) = 0;
    virtual bool isMarkupModified() = 0;
    virtual void print(bool showDialog, const std::string& parameters) = 0;
    // Nothing when the control returns no object.
    virtual std::unique_ptr<MarkupObject> createObject(const std::string& progId) = 0;
};

}  // namespace mirvox
