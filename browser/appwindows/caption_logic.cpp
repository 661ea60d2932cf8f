/*
 * Plain arithmetic and a table of flags behind the title strip of a borderless window; no widget
 * is touched here. hitTest and pictureLeft keep no state and work in coordinates measured from the
 * window's top left corner. CaptionButtons holds one visibility flag per picture: entering swaps a
 * normal picture for its hover partner, leaving swaps it back, and a click returns the action that
 * the caller has to carry out. The flags only say what should be seen, so the caller must bring
 * the real pictures in line after a change.
 */
#include "browser/appwindows/caption_logic.h"

namespace kavrin {

namespace {
// The right and bottom limits are excluded, so rectangles that share an edge never both claim a
// point.
bool inside(int x, int y, int left, int top, int right, int bottom) {
    return left <= x && x < right && top <= y && y < bottom;
}
}  // namespace

HitZone hitTest(int x, int y, int w, int h) {
    constexpr int b = kResizeBand;
    // The order matters once a window is narrower or lower than two bands, because the corner
    // squares then overlap. At width 15 the point (7, 5) lies in both top corners and counts as
    // TopLeft.
    if (inside(x, y, 0, 0, b, b))
        return HitZone::TopLeft;
    if (inside(x, y, w - b, h - b, w, h))
        return HitZone::BottomRight;
    if (inside(x, y, w - b, 0, w, b))
        return HitZone::TopRight;
    if (inside(x, y, 0, h - b, b, h))
        return HitZone::BottomLeft;
    if (inside(x, y, b, 0, w - b, b))
        return HitZone::Top;
    if (inside(x, y, 0, b, b, h - b))
        return HitZone::Left;
    if (inside(x, y, w - b, b, w, h - b))
        return HitZone::Right;
    if (inside(x, y, b, h - b, w - b, h))
        return HitZone::Bottom;
    return HitZone::None;
}

// In a window 800 wide the places are 766 for close, 732 for maximise and restore, 698 for
// minimise and 664 for the extra pair. Below a width of 136 the extra pair's place is negative.
int pictureLeft(Picture picture, int windowWidth) {
    switch (picture) {
        case Picture::Close:
        case Picture::CloseHover:
            return windowWidth - kPictureWidth;
        case Picture::Maximise:
        case Picture::MaximiseHover:
        case Picture::Restore:
        case Picture::RestoreHover:
            return windowWidth - 2 * kPictureWidth;
        case Picture::Minimise:
        case Picture::MinimiseHover:
            return windowWidth - 3 * kPictureWidth;
        default:
            return windowWidth - 4 * kPictureWidth;
    }
}

CaptionButtons::CaptionButtons() {
    show(Picture::Close);
    show(Picture::Maximise);
    show(Picture::Minimise);
    show(Picture::Extra);
}

void CaptionButtons::startMaximised() {
    hide(Picture::Maximise);
    show(Picture::Restore);
}

void CaptionButtons::followWindowState(bool maximised) {
    // Hover pictures have the odd values of Picture, so this clears 1, 3, 5, 7 and 9. It relies on
    // the enum listing a normal picture directly before its hover partner.
    for (int i = 1; i < static_cast<int>(Picture::Count); i += 2) {
        m_visible[i] = false;
    }
    show(Picture::Close);
    show(Picture::Minimise);
    show(Picture::Extra);
    m_visible[index(Picture::Maximise)] = !maximised;
    m_visible[index(Picture::Restore)] = maximised;
}

void CaptionButtons::enter(Picture normal) {
    switch (normal) {
        case Picture::Close:
            hide(Picture::Close);
            show(Picture::CloseHover);
            break;
        // The maximise and restore pairs share one place, so the restore pictures must go too or
        // they would lie over this one.
        case Picture::Maximise:
            hide(Picture::Maximise);
            hide(Picture::Restore);
            hide(Picture::RestoreHover);
            show(Picture::MaximiseHover);
            break;
        case Picture::Restore:
            hide(Picture::Restore);
            show(Picture::RestoreHover);
            break;
        case Picture::Minimise:
            hide(Picture::Minimise);
            show(Picture::MinimiseHover);
            break;
        case Picture::Extra:
            hide(Picture::Extra);
            show(Picture::ExtraHover);
            break;
        default:
            break;
    }
}

void CaptionButtons::leave(Picture hover, bool maximised, bool normalState) {
    switch (hover) {
        case Picture::CloseHover:
            hide(Picture::CloseHover);
            show(Picture::Close);
            break;
        case Picture::MaximiseHover:
            hide(Picture::MaximiseHover);
            // The window may have changed state while the pointer was on the picture. After a
            // click has put the restore picture there, a late leave must not bring the maximise
            // picture back beside it.
            if (normalState) {
                show(Picture::Maximise);
            }
            break;
        case Picture::RestoreHover:
            hide(Picture::RestoreHover);
            if (maximised) {
                show(Picture::Restore);
            }
            break;
        case Picture::MinimiseHover:
            hide(Picture::MinimiseHover);
            show(Picture::Minimise);
            break;
        case Picture::ExtraHover:
            hide(Picture::ExtraHover);
            show(Picture::Extra);
            break;
        default:
            break;
    }
}

CaptionAction CaptionButtons::click(Picture hover) {
    switch (hover) {
        case Picture::CloseHover:
            return CaptionAction::Close;
        // The flags switch to the other pair at once, without waiting for the window to change its
        // state.
        case Picture::MaximiseHover:
            hide(Picture::Maximise);
            hide(Picture::MaximiseHover);
            hide(Picture::RestoreHover);
            show(Picture::Restore);
            return CaptionAction::Maximise;
        case Picture::RestoreHover:
            hide(Picture::Restore);
            hide(Picture::RestoreHover);
            hide(Picture::MaximiseHover);
            show(Picture::Maximise);
            return CaptionAction::Restore;
        case Picture::MinimiseHover:
            return CaptionAction::Minimise;
        case Picture::ExtraHover:
            return CaptionAction::Settings;
        default:
            return CaptionAction::None;
    }
}

CaptionAction CaptionButtons::tap(Picture normal) {
    // Odd values are hover pictures, which go through click instead. A hidden picture is refused,
    // so a stale press causes no action.
    if (index(normal) % 2 != 0 || !visible(normal)) {
        return CaptionAction::None;
    }
    enter(normal);
    return click(static_cast<Picture>(index(normal) + 1));
}

}  // namespace kavrin
