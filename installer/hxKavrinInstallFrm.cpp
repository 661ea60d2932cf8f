/*
 * Implements the installer window with Qt: it gathers the folder, server address, port and
 * autostart choice and hands them to runInstallation. The constructor builds the widgets and then
 * fills in defaults through FormCreate. Pressing install runs the whole installation on the GUI
 * thread, with callbacks reporting status and progress back to the window. During extraction those
 * callbacks also process pending events, so slots can be entered again while the installation is
 * still on the stack; FInstalling guards against a nested run. Errors arrive as exceptions and end
 * in a message box.
 */
#include "installer/hxKavrinInstallFrm.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "core/system/atomic_file.h"
#include "core/system/utf8_path.h"
#include "installer/install_folders.h"
#include "installer/installation.h"
#include "installer/progress_scale.h"
#include "installer/select_folder.h"
#include "installer/server_defaults.h"

namespace kavrin::installer {

namespace {

// The controls are placed at fixed pixel positions inside this area, so a change of size needs new
// positions too: the progress bar, for example, ends at 17 + 515 = 532 across and 162 + 17 = 179
// down.
constexpr int kClientWidth = 553;
constexpr int kClientHeight = 198;

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, int left, int top) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(left, top);
    label->adjustSize();
    return label;
}

QLineEdit* makeEdit(QWidget* parent, const char* name, const QRect& geometry) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(geometry);
    return edit;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text,
                        const QRect& geometry) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    return button;
}

std::string utf8(const QLineEdit* edit) {
    return edit->text().toUtf8().toStdString();
}

}  // namespace

// FInstallerProgram is declared before FResources and so is initialized first; FResources must be
// built from the member because the parameter has been moved from by then.
ThxKavrinInstallForm::ThxKavrinInstallForm(std::filesystem::path installerProgram, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      FInstallerProgram(std::move(installerProgram)),
      FResources(FInstallerProgram) {
    setObjectName("ThxKavrinInstallForm");
    setWindowTitle("澄衡产线视窗系统 - 安装程序");
    setFixedSize(kClientWidth, kClientHeight);
    QFont font(QStringList{"SimSun", "宋体"});
    font.setPixelSize(12);
    setFont(font);
    QPalette colours = palette();
    // Gives the window background the colour of the buttons.
    colours.setColor(QPalette::Window, colours.color(QPalette::Button));
    setPalette(colours);
    setAutoFillBackground(true);

    grp_1 = new QGroupBox("安装配置", this);
    grp_1->setObjectName("grp_1");
    grp_1->setGeometry(9, 8, 536, 129);
    lbl3 = makeLabel(grp_1, "lbl3", "安装路径", 20, 29);
    edt_Path = makeEdit(grp_1, "edt_Path", QRect(74, 25, 368, 20));
    btn_Select = makeButton(grp_1, "btn_Select", "浏览", QRect(448, 23, 75, 25));
    lbl1 = makeLabel(grp_1, "lbl1", "服务端地址", 8, 59);
    edt_Host = makeEdit(grp_1, "edt_Host", QRect(74, 55, 368, 20));
    lbl2 = makeLabel(grp_1, "lbl2", "服务端端口", 8, 89);
    edt_Port = makeEdit(grp_1, "edt_Port", QRect(74, 85, 368, 20));
    btn_Install = makeButton(grp_1, "btn_Install", "立即安装", QRect(448, 54, 75, 51));
    chk_Autostart = new QCheckBox("开机自动启动", grp_1);
    chk_Autostart->setObjectName("chk_Autostart");
    chk_Autostart->setGeometry(74, 108, 120, 16);
    chk_Autostart->setChecked(true);
    lblInfo = makeLabel(this, "lblInfo", QString(), 17, 143);
    // Replaces the size makeLabel took from the empty text, so that later status texts have the
    // full width of the bar.
    lblInfo->setGeometry(17, 143, 515, 16);
    lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pbPross = new QProgressBar(this);
    pbPross->setObjectName("pbPross");
    pbPross->setGeometry(17, 162, 515, 17);
    pbPross->setTextVisible(false);
    pbPross->setFocusPolicy(Qt::NoFocus);

    edt_Path->setText(QString::fromStdString(pathToUtf8(defaultInstallFolder())));
    // The path field is created first but comes third in the tab order. Each call links one pair,
    // so the calls must follow the chain from start to end.
    setTabOrder(edt_Host, edt_Port);
    setTabOrder(edt_Port, edt_Path);
    setTabOrder(edt_Path, btn_Select);
    setTabOrder(btn_Select, btn_Install);
    setTabOrder(btn_Install, chk_Autostart);
    edt_Host->setFocus();

    connect(btn_Select, &QPushButton::clicked, this, &ThxKavrinInstallForm::btn_SelectClick);
    connect(btn_Install, &QPushButton::clicked, this, &ThxKavrinInstallForm::btn_InstallClick);

    // Centres on the area left free by task bars. With 1920 x 1040 available at the origin, the
    // centres are (959, 519) and (276, 98), which puts the window at (683, 421).
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    // Comes last because it writes to the widgets created above.
    FormCreate();
}

void ThxKavrinInstallForm::FormCreate() {
    lblInfo->clear();
    vSetProgress(0, 0);
    try {
        LoadServerDefaults();
    } catch (const std::exception& error) {
        // Shown once the window is up, like any other error of the program.
        const QString text = QString::fromUtf8(error.what());
        // The text is captured by value, as the exception is gone when the timer fires. Passing
        // the form as context drops the call if the form is destroyed first.
        QTimer::singleShot(0, this, [this, text] { vShowError(text); });
    }
}

void ThxKavrinInstallForm::LoadServerDefaults() {
    // Cleared before the read, so that a resource that cannot be read or parsed leaves both fields
    // empty.
    edt_Host->clear();
    edt_Port->clear();
    const ServerDefaults defaults = parseServerDefaults(FResources.read(kSettingsResource));
    edt_Host->setText(QString::fromUtf8(defaults.host));
    edt_Port->setText(QString::fromUtf8(defaults.port));
}

void ThxKavrinInstallForm::btn_SelectClick() {
    QString path = edt_Path->text();
    // The path goes in as the current folder and comes back as the chosen one; the field changes
    // only when the call returns true.
    if (SelectFolder(this, "选择安装目录", path)) {
        edt_Path->setText(path);
    }
}

void ThxKavrinInstallForm::btn_InstallClick() {
    // The window keeps handling events during the extraction: a second press while an
    // installation runs must not start another one inside it.
    if (FInstalling) {
        return;
    }
    FInstalling = true;
    btn_Install->setEnabled(false);
    btn_Select->setEnabled(false);

    // A copy of the fields taken once: edits made while events are processed during extraction do
    // not affect the running installation.
    const InstallRequest request{utf8(edt_Path), utf8(edt_Host), utf8(edt_Port),
                                 chk_Autostart->isChecked()};
    InstallCallbacks callbacks;
    callbacks.status = [this](const std::string& text) {
        lblInfo->setText(QString::fromUtf8(text));
        // Paints at once, since this callback does not return to the event loop.
        lblInfo->repaint();
    };
    // Maximum and position arrive separately, so each callback repeats the last stored value of
    // the other.
    callbacks.progressMaximum = [this](std::uint64_t maximum) {
        vSetProgress(maximum, FProgressPosition);
    };
    callbacks.progressPosition = [this](std::uint64_t position) {
        vSetProgress(FProgressMaximum, position);
    };
    callbacks.unzipProgress = [this](const UnzipProgress& progress) { OnUnZipProcess(progress); };

    QString failure;
    try {
        runInstallation(FResources, FInstallerProgram, request, ShortcutFolders::forUser(),
                        callbacks);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }

    // The failure is shown only after the state is restored, because the message box runs its own
    // event loop.
    FInstalling = false;
    btn_Install->setEnabled(true);
    btn_Select->setEnabled(true);
    if (!failure.isEmpty()) {
        vShowError(failure);
    }
}

void ThxKavrinInstallForm::OnUnZipProcess(const UnzipProgress& progress) {
    lblInfo->setText(kStatusUnzipping + QString::fromUtf8(progress.fileName));
    vSetProgress(progress.compressedSize, progress.position);
    // Lets the window repaint during the long extraction. Any slot may run inside this call,
    // including btn_InstallClick, which then returns at its FInstalling check.
    QCoreApplication::processEvents();
}

void ThxKavrinInstallForm::vSetProgress(std::uint64_t maximum, std::uint64_t position) {
    // The unscaled 64-bit values are kept for the callbacks that update one of the two; the bar
    // itself takes int values.
    FProgressMaximum = maximum;
    FProgressPosition = position;
    const BarProgress bar = scaleProgress(maximum, position);
    // The range is set before the value, because QProgressBar ignores a value outside its current
    // range.
    pbPross->setRange(0, bar.maximum);
    pbPross->setValue(bar.position);
}

void ThxKavrinInstallForm::vShowError(const QString& text) {
    QMessageBox::critical(this, windowTitle(), text);
}

}  // namespace kavrin::installer
