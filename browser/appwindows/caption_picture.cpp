/*
 * Paints one caption glyph and turns raw mouse events into signals that carry the picture's
 * identity. The widget does not swap itself for its hover partner; whoever receives entered and
 * left has to do that. A press is first tested against the window's resize band, and one that
 * falls there is handed on as a frame press. Otherwise a left press is remembered in m_pressed and
 * becomes a click when the button is released over the picture.
 */
#include "browser/appwindows/caption_picture.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace kavrin {

namespace {
const QColor kGlyph(0x33, 0x33, 0x33);
const QColor kHoverGlyph(0x5E, 0x5E, 0x5E);
const QColor kHoverPlate(0xE3, 0xE3, 0xE3);
const QColor kCloseHoverPlate(0xF4, 0x54, 0x54);
const QColor kCloseHoverGlyph(0x1F, 0x1F, 0x1F);
}  // namespace

CaptionPicture::CaptionPicture(Picture picture, Glyph glyph, bool hover, QWidget* parent)
    : QWidget(parent), m_picture(picture), m_glyph(glyph), m_hover(hover) {
    // The table is indexed by the value of Picture, so its order must follow the enum.
    setObjectName(QString::fromLatin1([picture] {
        static const char* names[] = {"img_close",   "img_close2",   "img_max", "img_max2",
                                      "img_restore", "img_restore2", "img_min", "img_min2",
                                      "img_extra",   "img_extra2"};
        return names[static_cast<int>(picture)];
    }()));
    setFixedSize(kPictureWidth, kPictureHeight);
    setAttribute(Qt::WA_Hover, true);
}

void CaptionPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The glyph, not m_picture, selects the close colours, so a hover picture with a cross gets
    // them whatever its place.
    const bool close = m_glyph == Glyph::Cross;
    if (m_hover) {
        p.fillRect(rect(), close ? kCloseHoverPlate : kHoverPlate);
    }
    QColor color = m_hover ? (close ? kCloseHoverGlyph : kHoverGlyph) : kGlyph;
    QPen pen(color, 1.2);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // In a picture of 34 by 26 the centre is (17, 13.5). The extra half puts the bar's line in the
    // middle of pixel row 13 at scale 1; at 13.0 it would be smeared over two rows.
    const QPointF c(width() / 2.0, height() / 2.0 + 0.5);
    switch (m_glyph) {
        case Glyph::Cross: {
            const double r = 4.5;
            p.drawLine(QPointF(c.x() - r, c.y() - r), QPointF(c.x() + r, c.y() + r));
            p.drawLine(QPointF(c.x() - r, c.y() + r), QPointF(c.x() + r, c.y() - r));
            break;
        }
        case Glyph::Square:
            p.drawRect(QRectF(c.x() - 4.5, c.y() - 4.5, 9, 9));
            break;
        case Glyph::TwoSquares:
            p.drawRect(QRectF(c.x() - 4.5, c.y() - 2.5, 7, 7));
            // The rear square is an open line that starts and ends on the front square's edges.
            // With no brush to cover it, a whole rectangle would show through the front one.
            p.drawPolyline(
                QPolygonF({QPointF(c.x() - 2.5, c.y() - 2.5), QPointF(c.x() - 2.5, c.y() - 4.5),
                           QPointF(c.x() + 4.5, c.y() - 4.5), QPointF(c.x() + 4.5, c.y() + 2.5),
                           QPointF(c.x() + 2.5, c.y() + 2.5)}));
            break;
        case Glyph::Bar:
            p.drawLine(QPointF(c.x() - 5, c.y()), QPointF(c.x() + 5, c.y()));
            break;
        case Glyph::Gear: {
            QPainterPath gear;
            const int teeth = 8;
            // Sixteen points, 22.5 degrees apart, alternate between radius 6.0 and 4.6, which
            // gives eight teeth.
            for (int i = 0; i < teeth * 2; ++i) {
                const double angle = M_PI * i / teeth;
                const double r = (i % 2 == 0) ? 6.0 : 4.6;
                const QPointF point(c.x() + r * std::cos(angle), c.y() + r * std::sin(angle));
                i == 0 ? gear.moveTo(point) : gear.lineTo(point);
            }
            gear.closeSubpath();
            p.drawPath(gear);
            p.drawEllipse(c, 2.0, 2.0);
            break;
        }
        case Glyph::Info:
            p.drawEllipse(c, 6.0, 6.0);
            p.drawLine(QPointF(c.x(), c.y() - 0.5), QPointF(c.x(), c.y() + 3.5));
            // The brush is set after the ring is drawn, as the ring would otherwise be filled
            // along with the dot.
            p.setBrush(color);
            p.drawEllipse(QPointF(c.x(), c.y() - 3.0), 0.6, 0.6);
            break;
    }
}

void CaptionPicture::enterEvent(QEnterEvent*) {
    emit entered(m_picture);
}

void CaptionPicture::leaveEvent(QEvent*) {
    emit left(m_picture);
}

void CaptionPicture::mousePressEvent(QMouseEvent* event) {
    // The band is measured on the window, so the point is converted first. For a picture placed at
    // kPictureTop, its rows 1 to 10 lie in the window's top band.
    const QPoint windowPos = mapTo(window(), event->position().toPoint());
    if (hitTest(windowPos.x(), windowPos.y(), window()->width(), window()->height()) !=
        HitZone::None) {
        emit pressedInFrame(windowPos);
        return;
    }
    m_pressed = event->button() == Qt::LeftButton;
}

void CaptionPicture::mouseReleaseEvent(QMouseEvent* event) {
    if (m_pressed && rect().contains(event->position().toPoint())) {
        // The press is ended before the signal goes out, and nothing here is touched afterwards,
        // so a handler may act on the window freely. A release outside the picture drops the press
        // without a click.
        m_pressed = false;
        emit clicked(m_picture);
        return;
    }
    m_pressed = false;
}

}  // namespace kavrin
