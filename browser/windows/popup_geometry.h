// Placement of a script popup from its requested features: position clamped into the virtual
// desktop (at the window's size before resizing), client size at least 100 pixels.
#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace kavrin {

struct PopupFeatures {
    int x = 0, y = 0, width = 0, height = 0;
    bool xSet = false, ySet = false, widthSet = false, heightSet = false;

    // The engine reports an unset position or size as 0.
    static PopupFeatures fromRequestedGeometry(const QRect& requested);
};

inline constexpr int kMinPopupClientSize = 100;

// The window's new frame rectangle. `frame` is the window's current frame rectangle, `frameMargins`
// the frame around its client area, `desktop` the whole virtual desktop.
QRect applyPopupFeatures(const PopupFeatures& features, const QRect& frame,
                         const QMargins& frameMargins, const QRect& desktop);

// Places and sizes a window by the features, within the virtual desktop of its screens.
void placeWindowByFeatures(QWidget& window, const PopupFeatures& features);

}  // namespace kavrin
