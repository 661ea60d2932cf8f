// Moving and resizing a borderless window by following the pointer, for desktops where no
// window manager takes the drag over.
#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace kavrin {

// The geometry of a window dragged from `edges` (none: moved whole) by the pointer having moved
// `delta` since the press. The edges that are not dragged stay where they were; the size never
// falls below `minimum`.
QRect draggedGeometry(const QRect& start, Qt::Edges edges, QPoint delta, QSize minimum);

// Follows the pointer from a press until the button is released, then deletes itself.
class FrameDrag : public QObject {
    Q_OBJECT
public:
    static void start(QWidget* window, Qt::Edges edges, QPoint globalPress);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FrameDrag(QWidget* window, Qt::Edges edges, QPoint globalPress);

    QWidget* m_window;
    Qt::Edges m_edges;
    QPoint m_press;
    QRect m_start;
};

}  // namespace kavrin
