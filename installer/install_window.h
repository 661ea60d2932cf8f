// The installer's window: installation folder, server address and port, the install button,
// the status line and the progress bar. The installation itself runs in InstallRunner, which
// reports what this window draws.
#pragma once

#include <QWidget>
#include <filesystem>

#include "installer/install_runner.h"
#include "installer/installer_resources.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace kavrin::installer {

class InstallWindow : public QWidget, private InstallView {
    Q_OBJECT

public:
    // `installerProgram` is the installer's own file: it carries the resources, and the
    // temporary archive is written beside it.
    explicit InstallWindow(std::filesystem::path installerProgram, QWidget* parent = nullptr);

    // Whether an installation is under way.
    bool isInstalling() const { return m_runner.running(); }

private slots:
    void chooseFolder();
    void install();

private:
    void createControls();
    void showDefaults();
    void loadServerDefaults();

    void setBusy(bool busy) override;
    void showStatus(const std::string& text) override;
    void showProgress(const BarProgress& bar) override;
    void handlePendingEvents() override;
    void showError(const std::string& text) override;

    QGroupBox* m_settingsGroup = nullptr;
    QLabel* m_pathLabel = nullptr;
    QLineEdit* m_pathEdit = nullptr;
    QPushButton* m_browseButton = nullptr;
    QLabel* m_hostLabel = nullptr;
    QLineEdit* m_hostEdit = nullptr;
    QLabel* m_portLabel = nullptr;
    QLineEdit* m_portEdit = nullptr;
    QPushButton* m_installButton = nullptr;
    QCheckBox* m_autostartCheck = nullptr;  // "开机自动启动": an autostart entry, ticked by default
    QLabel* m_statusLabel = nullptr;
    QProgressBar* m_progressBar = nullptr;

    InstallerResources m_resources;
    InstallRunner m_runner;
};

}  // namespace kavrin::installer
