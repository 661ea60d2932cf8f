/*
 * Shows one JSON entry as a read-only table of names and values. The constructor builds the empty
 * table once, and showEntry clears and refills it from kPropertyRows, so the same dialog serves
 * one entry after another. The window registry is needed only to place the dialog over the main
 * window.
 */
#include "browser/appwindows/properties_dialog.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "browser/windows/window_registry.h"
#include "core/files/doc_list.h"

namespace kavrin {

// There is no Qt parent, so whoever creates the dialog must delete it; the layout and table belong
// to the dialog.
PropertiesDialog::PropertiesDialog(const WindowRegistry& windows)
    : QDialog(nullptr), m_windows(windows) {
    setWindowTitle(QStringLiteral("文档属性"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont font(QStringLiteral("SimSun"));
    font.setPixelSize(12);
    setFont(font);
    resize(635, 299);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    m_table = new QTableWidget(0, 2, this);
    m_table->setObjectName(QStringLiteral("lstProp"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("属性名"), QStringLiteral("属性值")});
    m_table->setColumnWidth(0, 236);
    m_table->setColumnWidth(1, 387);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_table->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background: white; }"));
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setShowGrid(true);
    layout->addWidget(m_table);
}

void PropertiesDialog::showEntry(const Json& entry) {
    m_table->setRowCount(0);
    for (const PropertyRow& row : kPropertyRows) {
        const int r = m_table->rowCount();
        m_table->insertRow(r);
        m_table->setItem(r, 0, new QTableWidgetItem(QString::fromUtf8(row.label)));
        std::string value;
        // A missing or null member, or an entry that is not an object, leaves the value empty but
        // keeps the labelled row. Strings are shown without quotes, other values as their JSON
        // text.
        if (entry.is_object() && entry.contains(row.member) && !entry[row.member].is_null()) {
            const Json& v = entry[row.member];
            value = v.is_string() ? v.get<std::string>() : toJsonText(v);
        }
        m_table->setItem(r, 1, new QTableWidgetItem(QString::fromStdString(value)));
    }
    // Only a hidden dialog is centred; one already open stays where the user put it while its rows
    // change.
    if (!isVisible()) {
        if (QWidget* main = m_windows.mainWindow()) {
            move(main->geometry().center() - rect().center());
        }
    }
    show();
    raise();
    activateWindow();
}

}  // namespace kavrin
