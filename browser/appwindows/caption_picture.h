// One caption picture of a borderless window: a glyph painted crisply at any scale, on a
// transparent background (normal picture) or on its plate (hover picture).
#pragma once

#include <QWidget>

#include "browser/appwindows/caption_logic.h"

namespace kavrin {

enum class Glyph { Cross, Square, TwoSquares, Bar, Gear, Info };

class CaptionPicture : public QWidget {
    Q_OBJECT
public:
    CaptionPicture(Picture picture, Glyph glyph, bool hover, QWidget* parent);

    Picture picture() const { return m_picture; }
    bool isHoverPicture() const { return m_hover; }

signals:
    void entered(Picture picture);
    void left(Picture picture);
    // A press and a release on the picture, hover picture or normal picture alike.
    void clicked(Picture picture);
    // A press in the window's resize band over the picture: the window resizes instead.
    void pressedInFrame(QPoint windowPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Picture m_picture;
    Glyph m_glyph;
    bool m_hover;
    bool m_pressed = false;
};

}  // namespace kavrin
