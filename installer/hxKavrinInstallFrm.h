// The installer's window: installation folder, server address and port, the install button,
// the status line and the progress bar. The installation itself is runInstallation.
#pragma once

#include <QCheckBox>
#include <QWidget>
#include <cstdint>
#include <filesystem>

#include "installer/installer_resources.h"
#include "installer/unzip_archive.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace kavrin::installer {

class ThxKavrinInstallForm : public QWidget {
    Q_OBJECT

public:
    // `installerProgram` is the installer's own file: it carries the resources, and the
    // temporary archive is written beside it.
    explicit ThxKavrinInstallForm(std::filesystem::path installerProgram,
                                  QWidget* parent = nullptr);

    // Whether an installation is under way.
    bool bIsInstalling() const { return FInstalling; }

private slots:
    void btn_SelectClick();
    void btn_InstallClick();

private:
    void FormCreate();
    void LoadServerDefaults();
    void OnUnZipProcess(const UnzipProgress& progress);
    void vSetProgress(std::uint64_t maximum, std::uint64_t position);
    void vShowError(const QString& text);

    QGroupBox* grp_1;
    QLabel* lbl3;
    QLineEdit* edt_Path;
    QPushButton* btn_Select;
    QLabel* lbl1;
    QLineEdit* edt_Host;
    QLabel* lbl2;
    QLineEdit* edt_Port;
    QPushButton* btn_Install;
    QCheckBox* chk_Autostart;  // "开机自动启动": an autostart entry, ticked by default
    QLabel* lblInfo;
    QProgressBar* pbPross;

    std::filesystem::path FInstallerProgram;
    InstallerResources FResources;
    std::uint64_t FProgressMaximum = 0;
    std::uint64_t FProgressPosition = 0;
    bool FInstalling = false;
};

}  // namespace kavrin::installer
