// The borderless windows' own title strip, as logic without a window: the resize zones, the
// places of the caption pictures, and the hover and click rules of the picture pairs.
#pragma once

#include <array>

namespace kavrin {

// Resize zones of a borderless window, tested in this order (the first that contains the point
// wins): corners first, then the edges; each band is 10 pixels wide.
enum class HitZone { None, TopLeft, BottomRight, TopRight, BottomLeft, Top, Left, Right, Bottom };

inline constexpr int kResizeBand = 10;

HitZone hitTest(int x, int y, int width, int height);

// The caption pictures: five pairs of a normal and a hover picture.
enum class Picture {
    Close,
    CloseHover,
    Maximise,
    MaximiseHover,
    Restore,
    RestoreHover,
    Minimise,
    MinimiseHover,
    Extra,
    ExtraHover,
    Count
};

inline constexpr int kPictureWidth = 34;
inline constexpr int kPictureHeight = 26;
inline constexpr int kPictureTop = -1;

// Left edge of a picture in a window of the given width (pairs share their place).
int pictureLeft(Picture picture, int windowWidth);

// What the window is asked to do by a click.
enum class CaptionAction { None, Close, Maximise, Restore, Minimise, Settings };

// Which pictures are visible, and the swap rules of the pairs.
class CaptionButtons {
public:
    CaptionButtons();

    bool visible(Picture picture) const { return m_visible[index(picture)]; }

    // For a window that starts maximised: the restore picture instead of the maximise one.
    void startMaximised();
    // The window's state changed (maximised, restored, minimised, shown again): the normal
    // pictures of that state, with the maximise or the restore picture as the state asks, and
    // no hover picture left from before.
    void followWindowState(bool maximised);

    // The mouse enters a normal picture.
    void enter(Picture normal);
    // The mouse leaves a hover picture; `maximised` and `normalState` describe the window.
    void leave(Picture hover, bool maximised, bool normalState);
    // A click on a hover picture.
    CaptionAction click(Picture hover);
    // A click on a normal picture: the pointer came onto it and pressed before the toolkit told
    // it of the entering (a tap on a touch screen, a pointer that jumps). It counts as entering
    // and a click on the hover picture.
    CaptionAction tap(Picture normal);

private:
    static int index(Picture p) { return static_cast<int>(p); }
    void show(Picture p) { m_visible[index(p)] = true; }
    void hide(Picture p) { m_visible[index(p)] = false; }

    std::array<bool, static_cast<int>(Picture::Count)> m_visible{};
};

}  // namespace kavrin
