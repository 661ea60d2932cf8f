/*
 * Builds the Qt installer window in code, fills it with the default folder and the server settings
 * read from the resources, and hands the user's entries to the runner as one request. The runner
 * calls back through the InstallView overrides while install is still on the stack, so painting
 * and event handling have to be triggered from there. The constructor creates the controls first,
 * because the signal connections and showDefaults use them.
 */
#include "installer/install_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "core/system/utf8_path.h"
#include "core/system/atomic_file.h"
#include "installer/install_folders.h"
#include "installer/select_folder.h"
#include "installer/server_defaults.h"

namespace kavrin::installer {

namespace {

// The geometries below are fixed pixels chosen for this client area: the group box ends at 9 + 536
// = 545 and the progress bar at 162 + 17 = 179.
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

// installerProgram is used twice, so it is copied and not moved. m_resources is declared before
// m_runner and therefore built first and destroyed last, as the runner keeps a reference to it.
// The runner only stores the reference to this window while it is being constructed.
InstallWindow::InstallWindow(std::filesystem::path installerProgram, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_resources(installerProgram),
      m_runner(m_resources, installerProgram, *this) {
    setObjectName("installWindow");
    setWindowTitle("澄衡产线视窗系统 - 安装程序");
    setFixedSize(kClientWidth, kClientHeight);
    QFont font(QStringList{"SimSun", "宋体"});
    // A size in pixels, not points, keeps the text in step with the fixed pixel geometry.
    font.setPixelSize(12);
    setFont(font);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Button));
    setPalette(colours);
    setAutoFillBackground(true);

    createControls();
    connect(m_browseButton, &QPushButton::clicked, this, &InstallWindow::chooseFolder);
    connect(m_installButton, &QPushButton::clicked, this, &InstallWindow::install);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // With an available area of 1920 x 1040 at the origin the centres are (959, 519) and (276,
        // 98), so the window moves to (683, 421).
        move(screen->availableGeometry().center() - rect().center());
    }
    showDefaults();
}

// Each widget has a parent that deletes it, so the member pointers own nothing. Positions inside
// the group box are relative to it: the path edit at (74, 25) lies at (83, 33) in the window.
void InstallWindow::createControls() {
    m_settingsGroup = new QGroupBox("安装配置", this);
    m_settingsGroup->setObjectName("settingsGroup");
    m_settingsGroup->setGeometry(9, 8, 536, 129);
    m_pathLabel = makeLabel(m_settingsGroup, "pathLabel", "安装路径", 20, 29);
    m_pathEdit = makeEdit(m_settingsGroup, "pathEdit", QRect(74, 25, 368, 20));
    m_browseButton = makeButton(m_settingsGroup, "browseButton", "浏览", QRect(448, 23, 75, 25));
    m_hostLabel = makeLabel(m_settingsGroup, "hostLabel", "服务端地址", 8, 59);
    m_hostEdit = makeEdit(m_settingsGroup, "hostEdit", QRect(74, 55, 368, 20));
    m_portLabel = makeLabel(m_settingsGroup, "portLabel", "服务端端口", 8, 89);
    m_portEdit = makeEdit(m_settingsGroup, "portEdit", QRect(74, 85, 368, 20));
    m_installButton =
        makeButton(m_settingsGroup, "installButton", "立即安装", QRect(448, 54, 75, 51));
    m_autostartCheck = new QCheckBox("开机自动启动", m_settingsGroup);
    m_autostartCheck->setObjectName("autostartCheck");
    m_autostartCheck->setGeometry(74, 108, 120, 16);
    m_autostartCheck->setChecked(true);
    m_statusLabel = makeLabel(this, "statusLabel", QString(), 17, 143);
    // makeLabel has sized the label to its empty text, so it gets its real size here.
    m_statusLabel->setGeometry(17, 143, 515, 16);
    m_statusLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName("progressBar");
    m_progressBar->setGeometry(17, 162, 515, 17);
    m_progressBar->setTextVisible(false);
    m_progressBar->setFocusPolicy(Qt::NoFocus);

    m_pathEdit->setText(QString::fromStdString(pathToUtf8(defaultInstallFolder())));
    // Each call starts with the widget that ended the one before, which links the pairs into one
    // chain.
    setTabOrder(m_hostEdit, m_portEdit);
    setTabOrder(m_portEdit, m_pathEdit);
    setTabOrder(m_pathEdit, m_browseButton);
    setTabOrder(m_browseButton, m_installButton);
    setTabOrder(m_installButton, m_autostartCheck);
    m_hostEdit->setFocus();
}

void InstallWindow::showDefaults() {
    m_statusLabel->clear();
    m_runner.setProgress(0, 0);
    try {
        loadServerDefaults();
    } catch (const std::exception& error) {
        // Shown once the window is up, like any other error of the program.
        const std::string text = error.what();
        // The text is copied because the exception is gone when the timer fires. With this as
        // context, the call is dropped if the window is destroyed first.
        QTimer::singleShot(0, this, [this, text] { showError(text); });
    }
}

void InstallWindow::loadServerDefaults() {
    // Cleared first, so that both edits stay empty when reading or parsing throws.
    m_hostEdit->clear();
    m_portEdit->clear();
    const ServerDefaults defaults = parseServerDefaults(m_resources.read(kSettingsResource));
    m_hostEdit->setText(QString::fromUtf8(defaults.host));
    m_portEdit->setText(QString::fromUtf8(defaults.port));
}

void InstallWindow::chooseFolder() {
    QString path = m_pathEdit->text();
    if (selectFolder(this, "选择安装目录", path)) {
        m_pathEdit->setText(path);
    }
}

void InstallWindow::install() {
    m_runner.install(
        {utf8(m_pathEdit), utf8(m_hostEdit), utf8(m_portEdit), m_autostartCheck->isChecked()},
        ShortcutFolders::forUser());
}

// The edits stay enabled: the request already holds its own copies of their texts.
void InstallWindow::setBusy(bool busy) {
    m_installButton->setEnabled(!busy);
    m_browseButton->setEnabled(!busy);
}

void InstallWindow::showStatus(const std::string& text) {
    m_statusLabel->setText(QString::fromUtf8(text));
    // repaint draws at once, whereas an update would wait for the event loop, which the running
    // installation holds up.
    m_statusLabel->repaint();
}

void InstallWindow::showProgress(const BarProgress& bar) {
    // The range goes first, because QProgressBar ignores a value outside its current range.
    m_progressBar->setRange(0, bar.maximum);
    m_progressBar->setValue(bar.position);
}

void InstallWindow::handlePendingEvents() {
    QCoreApplication::processEvents();
}

void InstallWindow::showError(const std::string& text) {
    QMessageBox::critical(this, windowTitle(), QString::fromUtf8(text));
}

}  // namespace kavrin::installer
