/*
 * Gives a window a hand-made frame: caption pictures that act as buttons, a one-pixel border, and
 * moving and resizing by mouse. Clicks on the pictures go through a state object, whose answer
 * decides which pictures show and what is done to the window. Window events arrive through an
 * event filter and bring the pictures and the geometry back in line with the window's state. Where
 * no window manager runs, the class also does that part of the work: it keeps a maximised window
 * in place, iconifies it and notices its return. Moves and resizes are offered to the system first
 * and fall back to FrameDrag.
 */
#include "browser/appwindows/caption_bar.h"

#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include "browser/appwindows/frame_drag.h"
#include "browser/appwindows/window_system.h"

namespace kavrin {

namespace {

// How often, in milliseconds, the pointer is compared with a shown hover picture.
constexpr int kHoverWatchMs = 100;

// None gives an empty set, which startResize takes as nothing to resize.
Qt::Edges edgesOf(HitZone zone) {
    switch (zone) {
        case HitZone::TopLeft:
            return Qt::TopEdge | Qt::LeftEdge;
        case HitZone::BottomRight:
            return Qt::BottomEdge | Qt::RightEdge;
        case HitZone::TopRight:
            return Qt::TopEdge | Qt::RightEdge;
        case HitZone::BottomLeft:
            return Qt::BottomEdge | Qt::LeftEdge;
        case HitZone::Top:
            return Qt::TopEdge;
        case HitZone::Left:
            return Qt::LeftEdge;
        case HitZone::Right:
            return Qt::RightEdge;
        case HitZone::Bottom:
            return Qt::BottomEdge;
        case HitZone::None:
            break;
    }
    return {};
}

// Only hover pictures have a tip; for the others the null result makes the constructor set none.
const char* tooltipOf(Picture picture) {
    switch (picture) {
        case Picture::CloseHover:
            return "关闭";
        case Picture::MaximiseHover:
            return "最大化";
        case Picture::RestoreHover:
            return "还原";
        case Picture::MinimiseHover:
            return "最小化";
        case Picture::ExtraHover:
            return "配置";
        default:
            return nullptr;
    }
}

}  // namespace

CaptionBar::CaptionBar(QWidget* window, Glyph extraGlyph, int captionHeight)
    : QObject(window), m_window(window), m_captionHeight(captionHeight) {
    // One glyph serves two neighbouring pictures, the normal one at an even index and its hover
    // twin at the odd one after it. Index 3 is a hover picture with glyphs[1], the square.
    const std::array<Glyph, 5> glyphs = {Glyph::Cross, Glyph::Square, Glyph::TwoSquares, Glyph::Bar,
                                         extraGlyph};
    for (int i = 0; i < static_cast<int>(Picture::Count); ++i) {
        const auto picture = static_cast<Picture>(i);
        const bool hover = i % 2 == 1;
        auto* widget = new CaptionPicture(picture, glyphs[i / 2], hover, window);
        if (const char* tip = tooltipOf(picture)) {
            widget->setToolTip(QString::fromUtf8(tip));
        }
        m_pictures[i] = widget;
        connect(widget, &CaptionPicture::pressedInFrame, this, &CaptionBar::startResize);
        // The pictures are brought up to date before the action runs; a change of window state
        // that it causes comes back through followWindowState.
        connect(widget, &CaptionPicture::clicked, this, [this, hover](Picture p) {
            const CaptionAction action = hover ? m_state.click(p) : m_state.tap(p);
            apply();
            carryOut(action);
        });
        if (hover) {
            connect(widget, &CaptionPicture::left, this, &CaptionBar::leave);
        } else {
            connect(widget, &CaptionPicture::entered, this, [this](Picture p) {
                m_state.enter(p);
                apply();
            });
        }
    }
    m_hoverWatch.setInterval(kHoverWatchMs);
    connect(&m_hoverWatch, &QTimer::timeout, this, &CaptionBar::checkPointerLeft);
    layout();
    apply();
    // Without tracking, moves arrive only while a button is held, and the cursor would not change
    // over the frame.
    window->setMouseTracking(true);
    window->installEventFilter(this);
    // Asking for the id forces the native window into being, so that windowHandle() below has
    // something to return.
    window->winId();
    m_windowManager = windowManagerPresent();
    if (QWindow* handle = window->windowHandle()) {
        handle->installEventFilter(this);
    }
}

// Takes the full width of the screen but only the height of the work area. On a 1920x1080 screen
// with a 40-pixel panel at the bottom the result is 1920x1040; a panel at the side is covered.
QRect maximisedGeometry(const QRect& screen, const QRect& workArea) {
    return QRect(screen.left(), workArea.top(), screen.width(), workArea.height());
}

void CaptionBar::carryOut(CaptionAction action) {
    switch (action) {
        case CaptionAction::Close:
            m_window->close();
            break;
        case CaptionAction::Maximise:
            m_window->showMaximized();
            break;
        case CaptionAction::Restore:
            m_window->showNormal();
            break;
        case CaptionAction::Minimise:
            m_window->showMinimized();
            break;
        case CaptionAction::Settings:
            emit extraClicked();
            break;
        case CaptionAction::None:
            break;
    }
}

// Watches both the widget and its native window, since expose events go to the latter. Only a
// press on the frame or caption is swallowed; other events go on to the window.
bool CaptionBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window->windowHandle() && event->type() == QEvent::Expose) {
        // Comes first because it may clear the minimised state, and placeMaximised does nothing
        // while that is set.
        watchIconified();
        if (m_window->windowHandle()->isExposed()) {
            placeMaximised();
        }
        return false;
    }
    if (watched != m_window) {
        return false;
    }
    switch (event->type()) {
        case QEvent::WinIdChange:
            // The toolkit recreates the native window when the browser joins it; the new one
            // starts at the widget's place, and may be mapped without ever being reported as
            // exposed.
            keepMaximised();
            break;
        case QEvent::Paint: {
            QPainter painter(m_window);
            painter.setPen(Qt::black);
            // An outline reaches one pixel beyond the width and height given, hence the minus 1: a
            // width of 800 is drawn over columns 0 to 799.
            painter.drawRect(0, 0, m_window->width() - 1, m_window->height() - 1);
            break;
        }
        case QEvent::MouseButtonPress:
            return handlePress(static_cast<QMouseEvent*>(event)->position().toPoint());
        case QEvent::MouseMove:
            m_window->setCursor(cursorAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
            break;
        case QEvent::Resize:
            layout();
            keepMaximised();
            break;
        case QEvent::Move:
            keepMaximised();
            break;
        case QEvent::WindowStateChange:
            // The change comes from placeKeepingState putting the state back, so there is nothing
            // to follow.
            if (m_placing) {
                break;
            }
            followWindowState(static_cast<QWindowStateChangeEvent*>(event)->oldState());
            break;
        default:
            break;
    }
    return false;
}

// Minimised is tested first, since a window can be minimised and maximised at once and must not be
// placed then. The pictures also stay as they are until it returns.
void CaptionBar::followWindowState(Qt::WindowStates oldState) {
    const Qt::WindowStates state = m_window->windowState();
    if (state & Qt::WindowMinimized) {
        if (!(oldState & Qt::WindowMinimized) && !m_windowManager) {
            // Set before the window is iconified, so that the expose event that follows finds the
            // step already noted.
            m_iconified = Iconified::Unmapping;
            iconifyWithoutWindowManager(*m_window);
        }
    } else if (state & Qt::WindowMaximized) {
        // Remembered before placeMaximised sets a geometry by hand, for the way back to normal.
        m_normalGeometry = m_window->normalGeometry();
        placeMaximised();
    } else if ((oldState & Qt::WindowMaximized) && m_normalGeometry.isValid()) {
        // Back from maximised to the place it had before, also where no window manager keeps it.
        placeKeepingState(m_normalGeometry);
    }
    if (!(state & Qt::WindowMinimized)) {
        m_state.followWindowState(state & Qt::WindowMaximized);
        apply();
    }
}

void CaptionBar::keepMaximised() {
    // Where no window manager keeps a maximised window in place, a late placement of the
    // toolkit's own (the widget's old place applied when it is shown) is undone.
    if (m_window->isMaximized() && !m_placing && !m_windowManager) {
        // Queued, so that the move or resize being handled finishes first. placeMaximised checks
        // the state again when it runs, as it may have changed by then.
        QMetaObject::invokeMethod(this, &CaptionBar::placeMaximised, Qt::QueuedConnection);
    }
}

void CaptionBar::placeMaximised() {
    const QScreen* s = m_window->screen();
    if (s && m_window->isMaximized() && !m_window->isMinimized()) {
        placeKeepingState(maximisedGeometry(s->geometry(), s->availableGeometry()));
    }
}

void CaptionBar::placeKeepingState(const QRect& geometry) {
    // A window placed by hand stops counting as maximised: the state is set again, quietly.
    // A hidden window is placed once it is shown (showing it places it where the widget was).
    QWindow* handle = m_window->windowHandle();
    if (!handle || !handle->handle() || !handle->isVisible() || !m_window->isVisible()) {
        return;
    }
    const Qt::WindowStates state = m_window->windowState();
    // Setting geometry and state can send move, resize and state events straight back into
    // eventFilter. The flag keeps them from queueing another placement, which would repeat without
    // end.
    m_placing = true;
    m_window->setGeometry(geometry);
    if (m_window->windowState() != state) {
        m_window->setWindowState(state);
    }
    m_placing = false;
}

void CaptionBar::watchIconified() {
    // Without a window manager the window learns that it is shown again only by being mapped.
    const bool exposed = m_window->windowHandle()->isExposed();
    // Two steps are needed: the window may still be exposed just after it was told to iconify, and
    // that must not pass for its return. Only a loss of exposure followed by a new one does.
    if (m_iconified == Iconified::Unmapping && !exposed) {
        m_iconified = Iconified::Unmapped;
    } else if (m_iconified == Iconified::Unmapped && exposed) {
        m_iconified = Iconified::No;
        if (m_window->isMinimized()) {
            // Removes the minimised flag alone, so a window that was maximised comes back
            // maximised.
            m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
        }
    }
}

CaptionPicture* CaptionBar::picture(Picture picture) const {
    return m_pictures[static_cast<int>(picture)];
}

// Changes the pictures only; the window itself is not maximised here.
void CaptionBar::startMaximised() {
    m_state.startMaximised();
    apply();
}

// Positions depend on the window's width, so this runs again on each resize. Raising keeps the
// pictures above sibling widgets that were added later.
void CaptionBar::layout() {
    for (CaptionPicture* widget : m_pictures) {
        widget->move(pictureLeft(widget->picture(), m_window->width()), kPictureTop);
        widget->raise();
    }
}

void CaptionBar::leave(Picture hover) {
    // The two flags say maximised and normal; a window that is only minimised passes false for
    // both.
    m_state.leave(hover, m_window->isMaximized(),
                  !m_window->isMaximized() && !m_window->isMinimized());
    apply();
}

// Shows what the state object says is visible, so it has to follow each change of that state. It
// also runs the pointer watch just while a hover picture is shown.
void CaptionBar::apply() {
    bool hovering = false;
    for (CaptionPicture* widget : m_pictures) {
        widget->setVisible(m_state.visible(widget->picture()));
        hovering = hovering || (widget->isHoverPicture() && m_state.visible(widget->picture()));
    }
    // A hover picture shown under the pointer is not always told when the pointer leaves it
    // (the toolkit still counts the hidden normal picture as entered): watch the pointer too.
    if (hovering && !m_hoverWatch.isActive()) {
        m_hoverWatch.start();
    } else if (!hovering) {
        m_hoverWatch.stop();
    }
}

void CaptionBar::checkPointerLeft() {
    const QPoint pointer = QCursor::pos();
    for (CaptionPicture* widget : m_pictures) {
        if (widget->isHoverPicture() && m_state.visible(widget->picture()) &&
            !widget->rect().contains(widget->mapFromGlobal(pointer))) {
            leave(widget->picture());
        }
    }
}

void CaptionBar::startResize(QPoint windowPos) {
    const Qt::Edges edges =
        edgesOf(hitTest(windowPos.x(), windowPos.y(), m_window->width(), m_window->height()));
    // The system's own resize is tried first. FrameDrag takes over only if that is refused and the
    // window is not maximised.
    if (edges && m_window->windowHandle() && !m_window->windowHandle()->startSystemResize(edges) &&
        !m_window->isMaximized()) {
        FrameDrag::start(m_window, edges, QCursor::pos());
    }
}

bool CaptionBar::handlePress(QPoint windowPos) {
    // The frame is tested before the caption, so a press on the top edge resizes the window
    // instead of moving it.
    if (hitTest(windowPos.x(), windowPos.y(), m_window->width(), m_window->height()) !=
        HitZone::None) {
        startResize(windowPos);
        return true;
    }
    if (windowPos.y() < m_captionHeight && m_window->windowHandle()) {
        // A maximised window stays where it is, as on a desktop with a window manager.
        if (!m_window->windowHandle()->startSystemMove() && !m_window->isMaximized()) {
            // No edges means that the whole window is moved.
            FrameDrag::start(m_window, {}, QCursor::pos());
        }
        // A press on the caption counts as handled even when no move began, as with a maximised
        // window.
        return true;
    }
    return false;
}

// Opposite corners share a cursor because they are dragged along the same diagonal. Away from the
// frame the plain arrow returns.
Qt::CursorShape CaptionBar::cursorAt(QPoint windowPos) const {
    switch (hitTest(windowPos.x(), windowPos.y(), m_window->width(), m_window->height())) {
        case HitZone::TopLeft:
        case HitZone::BottomRight:
            return Qt::SizeFDiagCursor;
        case HitZone::TopRight:
        case HitZone::BottomLeft:
            return Qt::SizeBDiagCursor;
        case HitZone::Top:
        case HitZone::Bottom:
            return Qt::SizeVerCursor;
        case HitZone::Left:
        case HitZone::Right:
            return Qt::SizeHorCursor;
        case HitZone::None:
            break;
    }
    return Qt::ArrowCursor;
}

}  // namespace kavrin
