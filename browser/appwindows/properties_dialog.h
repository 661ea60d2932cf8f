// PropertiesDialog: the document properties dialog, one per program, created on first use and
// kept (closing only hides it).
#pragma once

#include <QDialog>

#include "core/text/json_text.h"

class QTableWidget;

namespace kavrin {

class PropertiesDialog : public QDialog {
    Q_OBJECT
public:
    // The program's dialog, created on first use.
    static PropertiesDialog* instance();

    // Fills the sixteen rows from an entry and shows the dialog (brought to the front).
    void showByData(const Json& entry);

    QTableWidget* lstProp = nullptr;

private:
    PropertiesDialog();
};

}  // namespace kavrin
