// Follows the main window for the screen keeper: shown on the screen (not minimised) holds the
// screen on.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "core/screen/screen_keeper.h"

namespace kavrin {

class ScreenKeepingHook : public QObject {
    Q_OBJECT
public:
    // Watches `window`; the keeper lets go when the hook goes (the program ends).
    ScreenKeepingHook(QWidget* window, std::unique_ptr<ScreenInhibitor> inhibitor, bool enabled);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchNativeWindow();
    void follow();

    QPointer<QWidget> m_window;
    ScreenKeeper m_keeper;
};

}  // namespace kavrin
