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

QFont dialogFont(int pixels) {
    QFont font(QStringLiteral("Microsoft YaHei"));
    font.setFamilies({QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(pixels);
    return font;
}

QLabel* label(QWidget* parent, const char* text, int x, int y) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->move(x, y);
    l->adjustSize();
    return l;
}

}  // namespace

SettingsDialog::SettingsDialog(MainWindow& mainForm, QWidget* parent)
    : QDialog(parent), m_mainForm(mainForm) {
    setWindowTitle(QStringLiteral("登录配置"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(dialogFont(16));
    resize(570, 273);

    auto* heading = label(this, "IM服务器连接信息", 48, 24);
    heading->setObjectName(QStringLiteral("lbl1"));
    heading->setFont(dialogFont(20));
    heading->adjustSize();
    auto* rule = new QFrame(this);
    rule->setObjectName(QStringLiteral("bvl_1"));
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setGeometry(48, 50, 481, 8);
    label(this, "IM服务器地址：", 59, 77)->setObjectName(QStringLiteral("lbl2"));
    label(this, "连接协议头：", 80, 123)->setObjectName(QStringLiteral("lbl3"));
    label(this, "IM服务器端口：", 59, 168)->setObjectName(QStringLiteral("Label1"));

    edt_Host = new QLineEdit(this);
    edt_Host->setObjectName(QStringLiteral("edt_Host"));
    edt_Host->setGeometry(182, 73, 339, 29);
    rbHTTP = new QRadioButton(QStringLiteral("HTTP"), this);
    rbHTTP->setObjectName(QStringLiteral("rbHTTP"));
    rbHTTP->setGeometry(182, 126, 113, 17);
    rbHTTP->setChecked(true);
    rbHTTPS = new QRadioButton(QStringLiteral("HTTPS"), this);
    rbHTTPS->setObjectName(QStringLiteral("rbHTTPS"));
    rbHTTPS->setGeometry(310, 126, 113, 17);
    edt_Port = new QLineEdit(this);
    edt_Port->setObjectName(QStringLiteral("edt_Port"));
    edt_Port->setGeometry(182, 165, 339, 29);
    edt_Port->setMaxLength(5);
    // Only digits can be typed; a stored value is shown as it is.
    edt_Port->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edt_Port));
    btn_OK = new QPushButton(QStringLiteral("保存并重新加载"), this);
    btn_OK->setObjectName(QStringLiteral("btn_OK"));
    btn_OK->setGeometry(265, 217, 137, 33);
    btn_OK->setAutoDefault(false);
    act_Cancel = new QAction(QStringLiteral("取消"), this);
    act_Cancel->setObjectName(QStringLiteral("act_Cancel"));
    btn_Cancel = new QPushButton(act_Cancel->text(), this);
    btn_Cancel->setObjectName(QStringLiteral("btn_Cancel"));
    btn_Cancel->setGeometry(424, 217, 97, 33);
    btn_Cancel->setAutoDefault(false);

    // Tab order: host, OK, cancel, port, HTTP, HTTPS.
    setTabOrder(edt_Host, btn_OK);
    setTabOrder(btn_OK, btn_Cancel);
    setTabOrder(btn_Cancel, edt_Port);
    setTabOrder(edt_Port, rbHTTP);
    setTabOrder(rbHTTP, rbHTTPS);

    connect(btn_OK, &QPushButton::clicked, this, &SettingsDialog::btn_OKClick);
    connect(act_Cancel, &QAction::triggered, this, &QDialog::reject);
    connect(btn_Cancel, &QPushButton::clicked, act_Cancel, &QAction::trigger);

    FormCreate();
    move(m_mainForm.geometry().center() - rect().center());
}

void SettingsDialog::FormCreate() {
    const ServerSettings settings = loadServerSettings(m_mainForm.pageApi().store());
    edt_Host->setText(QString::fromStdString(settings.host));
    // A stored port with other characters is still shown as it is.
    edt_Port->setValidator(nullptr);
    edt_Port->setMaxLength(32767);
    edt_Port->setText(QString::fromStdString(settings.port));
    edt_Port->setMaxLength(std::max(5, static_cast<int>(edt_Port->text().size())));
    edt_Port->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edt_Port));
    (settings.https ? rbHTTPS : rbHTTP)->setChecked(true);
}

void SettingsDialog::keyPressEvent(QKeyEvent* event) {
    // Neither Enter nor Escape presses a button; the close box cancels.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void SettingsDialog::btn_OKClick() {
    const ServerSettings settings{edt_Host->text().toStdString(), edt_Port->text().toStdString(),
                                  rbHTTPS->isChecked()};
    if (const Status valid = validateServerSettings(settings); !valid) {
        QMessageBox::information(this, QString::fromUtf8(kApplicationTitle),
                                 QString::fromStdString(valid.error()), QMessageBox::Ok);
        return;
    }
    if (const Status stored = storeServerSettings(settings, m_mainForm.pageApi().store());
        !stored) {
        // The page is reloaded all the same, but the user learns that it will not last.
        QMessageBox::warning(
            this, QString::fromUtf8(kApplicationTitle),
            QStringLiteral("配置保存失败：%1").arg(QString::fromStdString(stored.error())));
    }
    m_mainForm.loadDashboard(QString::fromStdString(serverSettingsUrl(settings)));
    accept();
}

}  // namespace kavrin
