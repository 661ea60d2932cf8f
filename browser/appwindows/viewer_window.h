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
    // A viewer of `app`; it is known to the app's window registry by its key while it lives.
    explicit ViewerWindow(BrowserApp& app, QWidget* parent = nullptr);
    ~ViewerWindow() override;

    ViewerWindow* setListData(const Json& data);
    void applyFileUrl(const Json& entry) override;

    const QString& keyId() const { return m_keyId; }
    DocListBox* list() const { return m_listBox; }
    const DocList& docList() const { return m_list; }
    CaptionBar* captionBar() const { return m_caption; }
    // The information button: the properties of the current entry.
    void showProperties();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void onListDroppedDown();
    void onListClosedUp();
    void layoutHeader();

    QString m_keyId;
    DocList m_list;
    DocListBox* m_listBox = nullptr;
    CaptionBar* m_caption = nullptr;
    CaptionPicture* m_gearPicture = nullptr;
    CaptionPicture* m_gearHoverPicture = nullptr;
};

// Opens a viewer window of `app` for a showDocBrowser request; throws OperationError when the
// request cannot open one.
void openDocBrowser(BrowserApp& app, const Json& request);

}  // namespace kavrin
