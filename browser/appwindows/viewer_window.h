// ViewerWindow: a document viewer window. Borderless, with a 48-pixel header holding the
// document list and the caption pictures; switching documents asks the dashboard page in the
// main window to resolve the entry, and loads the page's answer.
#pragma once

#include <QComboBox>

#include "browser/appwindows/file_url_receiver.h"
#include "browser/windows/browser_window.h"
#include "core/files/doc_list.h"

namespace kavrin {

class CaptionBar;
class CaptionPicture;

// The drop-down list of documents: tells when it drops down and when it has closed up with the
// chosen line selected.
class DocListBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
    void hidePopup() override;

signals:
    void droppedDown();
    void closedUp();
};

class ViewerWindow : public BrowserWindow, public FileUrlReceiver {
    Q_OBJECT
public:
    explicit ViewerWindow(QWidget* parent = nullptr);
    ~ViewerWindow() override;

    ViewerWindow* setListData(const Json& data);
    void showMax();
    void AfterGetFileUrl(const Json& entry) override;

    const QString& keyId() const { return FKeyID; }
    DocListBox* list() const { return cbb_List; }
    const DocList& docList() const { return m_list; }
    CaptionBar* captionBar() const { return m_caption; }
    // The information button: the properties of the current entry.
    void img_extra2Click();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void cbb_ListDropDown();
    void cbb_ListCloseUp();
    void layoutHeader();

    QString FKeyID;
    DocList m_list;
    DocListBox* cbb_List = nullptr;
    CaptionBar* m_caption = nullptr;
    CaptionPicture* img_config = nullptr;
    CaptionPicture* img_config2 = nullptr;
};

// Opens a viewer window for a showDocBrowser request; throws BridgeError when the request
// cannot open one.
void openDocBrowser(const Json& request);

}  // namespace kavrin
