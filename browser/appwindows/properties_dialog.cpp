#include "browser/appwindows/properties_dialog.h"

#include <QApplication>
#include <QHeaderView>
#include <QPointer>
#include <QTableWidget>
#include <QVBoxLayout>

#include "browser/windows/window_registry.h"
#include "core/files/doc_list.h"

namespace kavrin {

PropertiesDialog* PropertiesDialog::instance() {
    static QPointer<PropertiesDialog> dialog;
    if (!dialog) {
        dialog = new PropertiesDialog();
        // Owned by the application: it goes when the application ends.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, dialog.data(),
                         &QObject::deleteLater);
    }
    return dialog;
}

PropertiesDialog::PropertiesDialog() : QDialog(nullptr) {
    setWindowTitle(QStringLiteral("文档属性"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont font(QStringLiteral("SimSun"));
    font.setPixelSize(12);
    setFont(font);
    resize(635, 299);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    lstProp = new QTableWidget(0, 2, this);
    lstProp->setObjectName(QStringLiteral("lstProp"));
    lstProp->setHorizontalHeaderLabels({QStringLiteral("属性名"), QStringLiteral("属性值")});
    lstProp->setColumnWidth(0, 236);
    lstProp->setColumnWidth(1, 387);
    lstProp->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    lstProp->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background: white; }"));
    lstProp->verticalHeader()->hide();
    lstProp->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstProp->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstProp->setShowGrid(true);
    layout->addWidget(lstProp);
}

void PropertiesDialog::showByData(const Json& entry) {
    lstProp->setRowCount(0);
    for (const PropertyRow& row : kPropertyRows) {
        const int r = lstProp->rowCount();
        lstProp->insertRow(r);
        lstProp->setItem(r, 0, new QTableWidgetItem(QString::fromUtf8(row.label)));
        std::string value;
        if (entry.is_object() && entry.contains(row.member) && !entry[row.member].is_null()) {
            const Json& v = entry[row.member];
            value = v.is_string() ? v.get<std::string>() : toJsonText(v);
        }
        lstProp->setItem(r, 1, new QTableWidgetItem(QString::fromStdString(value)));
    }
    if (!isVisible()) {
        if (QWidget* main = windowRegistry().mainForm()) {
            move(main->geometry().center() - rect().center());
        }
    }
    show();
    raise();
    activateWindow();
}

}  // namespace kavrin
