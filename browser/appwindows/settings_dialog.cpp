/*
 * Edits the dashboard server's host, port and protocol in a dialog laid out by fixed coordinates.
 * The constructor builds the widgets and then fills them from the store of the main window's page
 * API. save() checks the fields, stores them and makes the main window load the address built from
 * them, while cancelling leaves both store and page alone.
 */
#include "browser/appwindows/settings_dialog.h"

#include <QAction>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include "browser/appwindows/main_window.h"
#include "core/api/page_api.h"
#include "core/settings/server_settings.h"

namespace kavrin {

namespace {

// Sizes are in pixels because the widgets sit at fixed pixel positions. The second family serves
// systems that lack the first.
QFont dialogFont(int pixels) {
    QFont font(QStringLiteral("Microsoft YaHei"));
    font.setFamilies({QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(pixels);
    return font;
}

QLabel* label(QWidget* parent, const char* text, int x, int y) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->move(x, y);
    // No layout manages these labels, so each must be sized to its text here.
    l->adjustSize();
    return l;
}

}  // namespace

SettingsDialog::SettingsDialog(MainWindow& mainWindow, QWidget* parent)
    : QDialog(parent), m_mainWindow(mainWindow) {
    setWindowTitle(QStringLiteral("登录配置"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(dialogFont(16));
    resize(570, 273);

    auto* heading = label(this, "IM服务器连接信息", 48, 24);
    heading->setObjectName(QStringLiteral("lbl1"));
    heading->setFont(dialogFont(20));
    // label() sized the heading for the dialog's 16-pixel font, so it is measured again for the
    // 20-pixel one, or the text would be cut.
    heading->adjustSize();
    auto* rule = new QFrame(this);
    rule->setObjectName(QStringLiteral("bvl_1"));
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setGeometry(48, 50, 481, 8);
    label(this, "IM服务器地址：", 59, 77)->setObjectName(QStringLiteral("lbl2"));
    label(this, "连接协议头：", 80, 123)->setObjectName(QStringLiteral("lbl3"));
    label(this, "IM服务器端口：", 59, 168)->setObjectName(QStringLiteral("Label1"));

    m_host = new QLineEdit(this);
    m_host->setObjectName(QStringLiteral("edt_Host"));
    m_host->setGeometry(182, 73, 339, 29);
    m_http = new QRadioButton(QStringLiteral("HTTP"), this);
    m_http->setObjectName(QStringLiteral("rbHTTP"));
    m_http->setGeometry(182, 126, 113, 17);
    // Both radio buttons have the same parent and so exclude each other: checking one clears the
    // other, and save() needs to read only the HTTPS one.
    m_http->setChecked(true);
    m_https = new QRadioButton(QStringLiteral("HTTPS"), this);
    m_https->setObjectName(QStringLiteral("rbHTTPS"));
    m_https->setGeometry(310, 126, 113, 17);
    m_port = new QLineEdit(this);
    m_port->setObjectName(QStringLiteral("edt_Port"));
    m_port->setGeometry(182, 165, 339, 29);
    m_port->setMaxLength(5);
    // Only digits can be typed; a stored value is shown as it is.
    m_port->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_port));
    m_save = new QPushButton(QStringLiteral("保存并重新加载"), this);
    m_save->setObjectName(QStringLiteral("btn_OK"));
    m_save->setGeometry(265, 217, 137, 33);
    // A QDialog makes its push buttons automatic defaults, which Enter would press; this is turned
    // off here and for the cancel button.
    m_save->setAutoDefault(false);
    m_cancelAction = new QAction(QStringLiteral("取消"), this);
    m_cancelAction->setObjectName(QStringLiteral("act_Cancel"));
    m_cancel = new QPushButton(m_cancelAction->text(), this);
    m_cancel->setObjectName(QStringLiteral("btn_Cancel"));
    m_cancel->setGeometry(424, 217, 97, 33);
    m_cancel->setAutoDefault(false);

    // Tab order: host, OK, cancel, port, HTTP, HTTPS.
    setTabOrder(m_host, m_save);
    setTabOrder(m_save, m_cancel);
    setTabOrder(m_cancel, m_port);
    setTabOrder(m_port, m_http);
    setTabOrder(m_http, m_https);

    connect(m_save, &QPushButton::clicked, this, &SettingsDialog::save);
    connect(m_cancelAction, &QAction::triggered, this, &QDialog::reject);
    // The button goes through the action, so both ways of cancelling end in the same reject().
    connect(m_cancel, &QPushButton::clicked, m_cancelAction, &QAction::trigger);

    // This writes to the host, port and protocol widgets, so it has to come after all of them are
    // built.
    showStoredSettings();
    move(m_mainWindow.geometry().center() - rect().center());
}

// Puts the stored settings into the widgets, widening the port field where the stored text needs
// it.
void SettingsDialog::showStoredSettings() {
    const ServerSettings settings = loadServerSettings(m_mainWindow.pageApi().store());
    m_host->setText(QString::fromStdString(settings.host));
    // A stored port with other characters is still shown as it is.
    m_port->setValidator(nullptr);
    // setText() cuts text to the current maximum length, so the limit of 5 is lifted before the
    // stored port goes in.
    m_port->setMaxLength(32767);
    m_port->setText(QString::fromStdString(settings.port));
    // The limit returns to 5 unless the stored text is longer, since lowering it further would cut
    // that text: "8080" gives max(5, 4) = 5, while a stored "8080abc" gives 7.
    m_port->setMaxLength(std::max(5, static_cast<int>(m_port->text().size())));
    m_port->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_port));
    (settings.https ? m_https : m_http)->setChecked(true);
}

// QDialog itself would reject on Escape and click a default button on Enter, so these keys are
// consumed before it sees them.
void SettingsDialog::keyPressEvent(QKeyEvent* event) {
    // Neither Enter nor Escape presses a button; the close box cancels.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Works on the text exactly as typed. Invalid settings end the method early with the dialog still
// open, so the user can correct them; a failed store only brings a warning.
void SettingsDialog::save() {
    const ServerSettings settings{m_host->text().toStdString(), m_port->text().toStdString(),
                                  m_https->isChecked()};
    if (const Status valid = validateServerSettings(settings); !valid) {
        QMessageBox::information(this, QString::fromUtf8(kApplicationTitle),
                                 QString::fromStdString(valid.error()), QMessageBox::Ok);
        return;
    }
    if (const Status stored = storeServerSettings(settings, m_mainWindow.pageApi().store());
        !stored) {
        // The page is reloaded all the same, but the user learns that it will not last.
        QMessageBox::warning(
            this, QString::fromUtf8(kApplicationTitle),
            QStringLiteral("配置保存失败：%1").arg(QString::fromStdString(stored.error())));
    }
    // The address is built from the fields, not read back from the store, so it is the new one
    // even when storing failed.
    m_mainWindow.loadDashboard(QString::fromStdString(serverSettingsUrl(settings)));
    accept();
}

}  // namespace kavrin
