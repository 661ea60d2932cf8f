// SettingsDialog: the server settings dialog. Shows the stored dashboard server settings, stores
// new ones and reloads the main window's page from them.
#pragma once

#include <QDialog>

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
    explicit SettingsDialog(MainWindow& mainWindow, QWidget* parent = nullptr);

    QLineEdit* hostEdit() const { return m_host; }
    QLineEdit* portEdit() const { return m_port; }
    QRadioButton* httpButton() const { return m_http; }
    QRadioButton* httpsButton() const { return m_https; }

    // The save button: stores valid settings and reloads the main window's page from them;
    // invalid ones get a message box and nothing changes.
    void save();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showStoredSettings();

    MainWindow& m_mainWindow;
    QLineEdit* m_host = nullptr;
    QLineEdit* m_port = nullptr;
    QRadioButton* m_http = nullptr;
    QRadioButton* m_https = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
    QAction* m_cancelAction = nullptr;
};

}  // namespace kavrin
