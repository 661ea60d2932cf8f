/*
 * Moves and sizes a popup window from the features its page requested. The request is reduced to
 * values with set flags, applyPopupFeatures() works out a frame rectangle without touching a
 * window, and placeWindowByFeatures() measures the real window and applies the result. Unset
 * features keep the window's current values.
 */
#include "browser/windows/popup_geometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace kavrin {

PopupFeatures PopupFeatures::fromRequestedGeometry(const QRect& requested) {
    PopupFeatures f;
    f.x = requested.x();
    f.y = requested.y();
    f.width = requested.width();
    f.height = requested.height();
    // A negative position counts as set; a requested 0 cannot be told from an unset one and leaves
    // the window where it is.
    f.xSet = f.x != 0;
    f.ySet = f.y != 0;
    f.widthSet = f.width > 0;
    f.heightSet = f.height > 0;
    return f;
}

QRect applyPopupFeatures(const PopupFeatures& features, const QRect& frame,
                         const QMargins& frameMargins, const QRect& desktop) {
    QRect result = frame;
    // Raise to the desktop's start first, then lower to its end: the upper bound wins.
    if (features.xSet) {
        int left = std::max(features.x, std::max(desktop.left(), 0));
        // With a desktop 1920 wide and a frame 800 wide, a requested 1500 becomes 1120.
        left = std::min(left, desktop.width() - frame.width());
        result.moveLeft(left);
    }
    if (features.ySet) {
        int top = std::max(features.y, std::max(desktop.top(), 0));
        top = std::min(top, desktop.height() - frame.height());
        result.moveTop(top);
    }
    if (features.widthSet) {
        // The minimum holds for the client area, and the frame comes on top: a requested 50 with
        // margins of 8 on both sides gives 116.
        result.setWidth(std::max(features.width, kMinPopupClientSize) + frameMargins.left() +
                        frameMargins.right());
    }
    if (features.heightSet) {
        result.setHeight(std::max(features.height, kMinPopupClientSize) + frameMargins.top() +
                         frameMargins.bottom());
    }
    return result;
}

void placeWindowByFeatures(QWidget& window, const PopupFeatures& features) {
    window.winId();  // the frame is known once the native window exists
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect desktop = screen ? screen->virtualGeometry() : QRect(0, 0, 1024, 768);
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                           frame.right() - client.right(), frame.bottom() - client.bottom());
    const QRect target = applyPopupFeatures(features, frame, margins, desktop);
    window.move(target.topLeft());
    // resize() takes the client size while move() places the frame, so the margins come off again
    // here.
    window.resize(target.width() - margins.left() - margins.right(),
                  target.height() - margins.top() - margins.bottom());
}

}  // namespace kavrin
