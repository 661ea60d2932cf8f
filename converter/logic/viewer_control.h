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
class IViewerEvents {
public:
    virtual ~IViewerEvents() = default;
    virtual void OnFinishedLoadingDocument(const std::string& FileName) = 0;  // DISPID 3
    virtual void OnFinishedSavingDocument() = 0;                              // DISPID 4
    virtual void OnFailedLoadingDocument() = 0;                               // DISPID 5
    virtual void OnFailedSavingDocument() = 0;                                // DISPID 6
};

// The markup interface of the markup object; its markup save method writes the markup of the
// document `fileName`.
class IMarkupControl {
public:
    virtual ~IMarkupControl() = default;
    // Raises ViewerError with the markup object's error description, or the system's text for
    // the code when it left none, when the save fails.
    virtual void SaveMarkup(const std::string& fileName, bool flag) = 0;
};

// The object the control's CoCreateInstance returns.
class IMarkupObject {
public:
    virtual ~IMarkupObject() = default;
    // The markup interface; nothing when the object does not offer it.
    virtual std::unique_ptr<IMarkupControl> QueryMarkupControl() = 0;
};

class IViewerControl {
public:
    virtual ~IViewerControl() = default;

    virtual void setEnableFeatures(std::int32_t features) = 0;
    virtual void setSize(int width, int height) = 0;
    virtual void fillParent() = 0;

    // Connects the completion and failure events to `handlers`; nullptr disconnects them.
    virtual void bindEvents(IViewerEvents* handlers) = 0;

    virtual void OpenDoc(const std::string& FileName, bool IsTemp, bool PromptToSave, bool ReadOnly,
                         const std::string& CommandString) = 0;
    virtual void Save(const std::string& SaveName, bool SaveAs,
                      const std::string& CommandString) = 0;
    virtual std::string FileName() = 0;
    virtual void CloseActiveDoc(const std::string& CommandString) = 0;
    virtual void OpenMarkupFile(const std::string& inFileName) = 0;
    virtual bool IsMarkupModified() = 0;
    virtual void Print(bool ShowDialogue, const std::string& ParametersString) = 0;
    // Nothing when the control returns no object.
    virtual std::unique_ptr<IMarkupObject> CoCreateInstance(const std::string& CLSIDString) = 0;
};

}  // namespace mirvox
