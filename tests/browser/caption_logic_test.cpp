/*
 * Checks the arithmetic and the picture states behind a self-drawn window caption, without opening
 * a window. The geometry functions are fed plain numbers and compared with expected zones, offsets
 * and rectangles. CaptionButtons keeps state between calls, so in its tests each step builds on
 * the one before and the order of the calls matters. visibleSet turns that state into one line of
 * text for comparison.
 */
#include "browser/appwindows/caption_logic.h"

#include <gtest/gtest.h>

#include "browser/appwindows/caption_bar.h"
#include "browser/appwindows/frame_drag.h"
#include "browser/appwindows/main_window.h"

namespace kavrin {
namespace {

TEST(CaptionLogic, ResizeZonesCornersFirst) {
    // The border is 10 pixels deep, and a corner needs both coordinates inside it. At the right
    // edge 1100 - 10 = 1090 is the first column of the band, so (1090, 9) is a corner while (1089,
    // 9) is still the top.
    const int W = 1100, H = 750;
    const struct {
        int x, y;
        HitZone zone;
    } cases[] = {
        {0, 0, HitZone::TopLeft},
        {9, 9, HitZone::TopLeft},
        {10, 10, HitZone::None},
        {W - 1, H - 1, HitZone::BottomRight},
        {W - 10, H - 10, HitZone::BottomRight},
        {W - 1, 0, HitZone::TopRight},
        {0, H - 1, HitZone::BottomLeft},
        {500, 0, HitZone::Top},
        {500, 9, HitZone::Top},
        {500, 10, HitZone::None},
        {0, 300, HitZone::Left},
        {W - 1, 300, HitZone::Right},
        {500, H - 1, HitZone::Bottom},
        {W - 20, 5, HitZone::Top},  // over a caption picture
        {W - 11, 9, HitZone::Top},
        {W - 10, 9, HitZone::TopRight},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hitTest(c.x, c.y, W, H), c.zone) << c.x << "," << c.y;
    }
}

TEST(CaptionLogic, PicturesKeepTheirDistanceToTheRightEdge) {
    // The pictures stand 34 pixels apart, counted from the right edge, and those of one button
    // share a place whether hovered, maximised or not.
    for (int width : {1100, 1300}) {
        EXPECT_EQ(pictureLeft(Picture::Close, width), width - 34);
        EXPECT_EQ(pictureLeft(Picture::CloseHover, width), width - 34);
        EXPECT_EQ(pictureLeft(Picture::Maximise, width), width - 68);
        EXPECT_EQ(pictureLeft(Picture::RestoreHover, width), width - 68);
        EXPECT_EQ(pictureLeft(Picture::Minimise, width), width - 102);
        EXPECT_EQ(pictureLeft(Picture::ExtraHover, width), width - 136);
    }
    // In a window 1100 wide the close button covers 1066..1099, the settings 964..997.
    EXPECT_EQ(pictureLeft(Picture::Close, 1100), 1066);
    // 964 + kPictureWidth - 1 = 997 also fixes the picture width at 34, so neighbours touch
    // without a gap.
    EXPECT_EQ(pictureLeft(Picture::Extra, 1100) + kPictureWidth - 1, 997);
}

std::string visibleSet(const CaptionButtons& b) {
    // Indexed by the value of Picture, so names must keep the order of the enum and have an entry
    // for each value below Count.
    static const char* names[] = {"close",    "close2", "max",  "max2",  "restore",
                                  "restore2", "min",    "min2", "extra", "extra2"};
    std::string s;
    for (int i = 0; i < static_cast<int>(Picture::Count); ++i) {
        if (b.visible(static_cast<Picture>(i))) {
            s += std::string(s.empty() ? "" : " ") + names[i];
        }
    }
    return s;
}

TEST(CaptionLogic, PairsSwapByTheRules) {
    CaptionButtons b;
    EXPECT_EQ(visibleSet(b), "close max min extra");
    b.enter(Picture::Maximise);
    EXPECT_EQ(visibleSet(b), "close max2 min extra");
    // The click names the hover picture, the one visible under the pointer, and swaps the pair at
    // once, without waiting for the window to change.
    EXPECT_EQ(b.click(Picture::MaximiseHover), CaptionAction::Maximise);
    EXPECT_EQ(visibleSet(b), "close restore min extra");
    b.enter(Picture::Restore);
    EXPECT_EQ(visibleSet(b), "close restore2 min extra");
    b.leave(Picture::RestoreHover, /*maximised=*/true, false);
    EXPECT_EQ(visibleSet(b), "close restore min extra");
    b.enter(Picture::Restore);
    EXPECT_EQ(b.click(Picture::RestoreHover), CaptionAction::Restore);
    EXPECT_EQ(visibleSet(b), "close max min extra");
    b.enter(Picture::Maximise);
    // Neither maximised nor normal: the middle button shows no picture at all, and leaving the
    // close button further down does not bring it back.
    b.leave(Picture::MaximiseHover, false, /*normalState=*/false);  // minimised meanwhile
    EXPECT_EQ(visibleSet(b), "close min extra");
    b.enter(Picture::Close);
    EXPECT_EQ(visibleSet(b), "close2 min extra");
    EXPECT_EQ(b.click(Picture::CloseHover), CaptionAction::Close);
    b.leave(Picture::CloseHover, false, true);
    b.enter(Picture::Minimise);
    EXPECT_EQ(b.click(Picture::MinimiseHover), CaptionAction::Minimise);
    b.enter(Picture::Extra);
    // min2 is still there because clicking minimise does not end its hover, and entering another
    // button changes that button's pair alone.
    EXPECT_EQ(visibleSet(b), "close min2 extra2");
    EXPECT_EQ(b.click(Picture::ExtraHover), CaptionAction::Settings);
}

TEST(CaptionLogic, PicturesFollowTheWindowState) {
    CaptionButtons b;
    b.enter(Picture::Maximise);  // a hover picture left from before the change
    b.followWindowState(/*maximised=*/true);
    EXPECT_EQ(visibleSet(b), "close restore min extra");
    b.enter(Picture::Minimise);
    // Following the state also drops hover pictures of other buttons: min2 goes back to min.
    b.followWindowState(false);
    EXPECT_EQ(visibleSet(b), "close max min extra");
    // Hovering maximise and leaving it while maximised leaves the restore picture in place
    // once the state is followed again.
    b.followWindowState(true);
    b.enter(Picture::Restore);
    b.leave(Picture::RestoreHover, true, false);
    EXPECT_EQ(visibleSet(b), "close restore min extra");
}

// Without edges the whole frame moves; with edges, movement along the other axis is ignored. At
// the minimum size the opposite edge holds: dragging left and top by 500 keeps right at 1200 and
// bottom at 800, so the corner stops at 1200 - 1000 = 200 and 800 - 700 = 100.
TEST(CaptionLogic, DraggingAFrameKeepsTheOtherEdgesAndTheMinimum) {
    const QRect start(100, 50, 1100, 750);
    const QSize minimum(1000, 700);
    struct Case {
        Qt::Edges edges;
        QPoint delta;
        QRect expected;
    } cases[] = {
        {{}, {40, 30}, QRect(140, 80, 1100, 750)},
        {Qt::RightEdge, {60, 99}, QRect(100, 50, 1160, 750)},
        {Qt::BottomEdge | Qt::RightEdge, {-400, -300}, QRect(100, 50, 1000, 700)},
        {Qt::LeftEdge, {-20, 0}, QRect(80, 50, 1120, 750)},
        {Qt::LeftEdge | Qt::TopEdge, {500, 500}, QRect(200, 100, 1000, 700)},
        {Qt::TopEdge, {0, -10}, QRect(100, 40, 1100, 760)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(draggedGeometry(start, c.edges, c.delta, minimum), c.expected)
            << c.delta.x() << "," << c.delta.y();
    }
}

TEST(CaptionLogic, MaximisedToScreenWidthAndWorkAreaHeight) {
    // The width is the screen's 1920, not the work area's 1880, while the height is the work
    // area's 1040.
    EXPECT_EQ(maximisedGeometry(QRect(0, 0, 1920, 1080), QRect(0, 0, 1880, 1040)),
              QRect(0, 0, 1920, 1040));
}

}  // namespace
}  // namespace kavrin
