// Full screen on a page's request: the window loses its frame and fills the screen; leaving it
// (the page's own exit, or Escape) brings the window back to the frame, place and state it had.
#pragma once

#include <QObject>
#include <QRect>
#include <optional>

class QShortcut;
class QWidget;

namespace kavrin {

class FullScreenMode : public QObject {
    Q_OBJECT
public:
    explicit FullScreenMode(QWidget* window);

    void enter();
    void leave();

signals:
    // Escape was pressed in full screen: the page is to leave it.
    void exitRequested();

private:
    struct Before {
        bool frameless = false;
        bool maximised = false;
        QRect geometry;
    };

    QWidget* m_window;
    QShortcut* m_escape;
    std::optional<Before> m_before;
};

}  // namespace kavrin
