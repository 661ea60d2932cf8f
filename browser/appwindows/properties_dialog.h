// PropertiesDialog: the document properties dialog, one per browser app, created on first use
// and kept (closing only hides it).
#pragma once

#include <QDialog>

#include "core/text/json_text.h"

class QTableWidget;

namespace kavrin {

class WindowRegistry;

class PropertiesDialog : public QDialog {
    Q_OBJECT
public:
    // A dialog that first shows over the main window of `windows`, which must outlive it.
    explicit PropertiesDialog(const WindowRegistry& windows);

    // Fills the sixteen rows from an entry and shows the dialog (brought to the front).
    void showEntry(const Json& entry);

    // The name-value table.
    QTableWidget* table() const { return m_table; }

private:
    const WindowRegistry& m_windows;
    QTableWidget* m_table = nullptr;
};

}  // namespace kavrin
