// SettingsDialog: the server settings dialog. Shows the stored dashboard server settings, stores
// new ones and reloads the main window's page from them.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QAction;

namespace kavrin {

class MainWindow;

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    // Edits the server record in the store of the main window's page API, and loads the saved
    // address in the main window.
    explicit SettingsDialog(MainWindow& mainForm, QWidget* parent = nullptr);

    QLineEdit* edt_Host = nullptr;
    QLineEdit* edt_Port = nullptr;
    QRadioButton* rbHTTP = nullptr;
    QRadioButton* rbHTTPS = nullptr;
    QPushButton* btn_OK = nullptr;
    QPushButton* btn_Cancel = nullptr;
    QAction* act_Cancel = nullptr;

    void btn_OKClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();

    MainWindow& m_mainForm;
};

}  // namespace kavrin
