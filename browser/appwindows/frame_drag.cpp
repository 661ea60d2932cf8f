/*
 * Drags a window by recomputing its geometry from the state at the press, so rounding or clamping
 * in one move does not add up over later ones. A FrameDrag filters the application's events,
 * follows mouse moves wherever they are delivered, and ends at the first button release. It is a
 * child of the window and goes away with it if the window is destroyed during the drag.
 */
#include "browser/appwindows/frame_drag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <algorithm>

namespace kavrin {

QRect draggedGeometry(const QRect& start, Qt::Edges edges, QPoint delta, QSize minimum) {
    if (!edges) {
        return start.translated(delta);
    }
    int left = start.left();
    int top = start.top();
    // Here right and bottom lie one past the last pixel, unlike QRect::right(), so plain
    // subtraction gives the size.
    int right = start.left() + start.width();
    int bottom = start.top() + start.height();
    // With left 100, width 400, minimum width 300 and a move of 150, left stops at 200 instead of
    // 250, and the right edge stays at 500.
    if (edges & Qt::LeftEdge) {
        left = std::min(left + delta.x(), right - minimum.width());
    }
    if (edges & Qt::RightEdge) {
        right = std::max(right + delta.x(), left + minimum.width());
    }
    if (edges & Qt::TopEdge) {
        top = std::min(top + delta.y(), bottom - minimum.height());
    }
    if (edges & Qt::BottomEdge) {
        bottom = std::max(bottom + delta.y(), top + minimum.height());
    }
    return QRect(left, top, right - left, bottom - top);
}

FrameDrag::FrameDrag(QWidget* window, Qt::Edges edges, QPoint globalPress)
    : QObject(window),
      m_window(window),
      m_edges(edges),
      m_press(globalPress),
      m_start(window->geometry()) {
    qApp->installEventFilter(this);
}

void FrameDrag::start(QWidget* window, Qt::Edges edges, QPoint globalPress) {
    new FrameDrag(window, edges, globalPress);
}

bool FrameDrag::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Screen coordinates are needed because the window itself moves under the pointer.
            const QPoint delta = mouse->globalPosition().toPoint() - m_press;
            const QSize minimum = m_window->minimumSize().expandedTo(QSize(1, 1));
            m_window->setGeometry(draggedGeometry(m_start, m_edges, delta, minimum));
            return false;
        }
        case QEvent::MouseButtonRelease:
            // The release still reaches its widget, so that the toolkit ends the press too.
            qApp->removeEventFilter(this);
            // The object is still running its own filter, so its deletion has to wait for the
            // event loop.
            deleteLater();
            return false;
        default:
            return false;
    }
}

}  // namespace kavrin
