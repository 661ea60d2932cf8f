#include "browser/appwindows/caption_logic.h"

namespace kavrin {

namespace {
bool inside(int x, int y, int left, int top, int right, int bottom) {
    return left <= x && x < right && top <= y && y < bottom;
}
}  // namespace

HitZone hitTest(int x, int y, int w, int h) {
    constexpr int b = kResizeBand;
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

int pictureLeft(Picture picture, int windowWidth) {
    switch (picture) {
        case Picture::img_close:
        case Picture::img_close2:
            return windowWidth - kPictureWidth;
        case Picture::img_max:
        case Picture::img_max2:
        case Picture::img_restore:
        case Picture::img_restore2:
            return windowWidth - 2 * kPictureWidth;
        case Picture::img_min:
        case Picture::img_min2:
            return windowWidth - 3 * kPictureWidth;
        default:
            return windowWidth - 4 * kPictureWidth;
    }
}

CaptionButtons::CaptionButtons() {
    show(Picture::img_close);
    show(Picture::img_max);
    show(Picture::img_min);
    show(Picture::img_extra);
}

void CaptionButtons::startMaximised() {
    hide(Picture::img_max);
    show(Picture::img_restore);
}

void CaptionButtons::followWindowState(bool maximised) {
    for (int i = 1; i < static_cast<int>(Picture::Count); i += 2) {
        m_visible[i] = false;
    }
    show(Picture::img_close);
    show(Picture::img_min);
    show(Picture::img_extra);
    m_visible[index(Picture::img_max)] = !maximised;
    m_visible[index(Picture::img_restore)] = maximised;
}

void CaptionButtons::enter(Picture normal) {
    switch (normal) {
        case Picture::img_close:
            hide(Picture::img_close);
            show(Picture::img_close2);
            break;
        case Picture::img_max:
            hide(Picture::img_max);
            hide(Picture::img_restore);
            hide(Picture::img_restore2);
            show(Picture::img_max2);
            break;
        case Picture::img_restore:
            hide(Picture::img_restore);
            show(Picture::img_restore2);
            break;
        case Picture::img_min:
            hide(Picture::img_min);
            show(Picture::img_min2);
            break;
        case Picture::img_extra:
            hide(Picture::img_extra);
            show(Picture::img_extra2);
            break;
        default:
            break;
    }
}

void CaptionButtons::leave(Picture hover, bool maximised, bool normalState) {
    switch (hover) {
        case Picture::img_close2:
            hide(Picture::img_close2);
            show(Picture::img_close);
            break;
        case Picture::img_max2:
            hide(Picture::img_max2);
            if (normalState) {
                show(Picture::img_max);
            }
            break;
        case Picture::img_restore2:
            hide(Picture::img_restore2);
            if (maximised) {
                show(Picture::img_restore);
            }
            break;
        case Picture::img_min2:
            hide(Picture::img_min2);
            show(Picture::img_min);
            break;
        case Picture::img_extra2:
            hide(Picture::img_extra2);
            show(Picture::img_extra);
            break;
        default:
            break;
    }
}

CaptionAction CaptionButtons::click(Picture hover) {
    switch (hover) {
        case Picture::img_close2:
            return CaptionAction::Close;
        case Picture::img_max2:
            hide(Picture::img_max);
            hide(Picture::img_max2);
            hide(Picture::img_restore2);
            show(Picture::img_restore);
            return CaptionAction::Maximise;
        case Picture::img_restore2:
            hide(Picture::img_restore);
            hide(Picture::img_restore2);
            hide(Picture::img_max2);
            show(Picture::img_max);
            return CaptionAction::Restore;
        case Picture::img_min2:
            return CaptionAction::Minimise;
        case Picture::img_extra2:
            return CaptionAction::Settings;
        default:
            return CaptionAction::None;
    }
}

CaptionAction CaptionButtons::tap(Picture normal) {
    if (index(normal) % 2 != 0 || !visible(normal)) {
        return CaptionAction::None;
    }
    enter(normal);
    return click(static_cast<Picture>(index(normal) + 1));
}

}  // namespace kavrin
