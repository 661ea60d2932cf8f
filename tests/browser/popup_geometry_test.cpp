/*
 * Checks how a popup's requested rectangle is combined with the window's present frame, its frame
 * margins and the desktop. Each test turns a request into PopupFeatures, passes that to
 * applyPopupFeatures and compares the returned rectangle, so no window is opened.
 */
#include "browser/windows/popup_geometry.h"

#include <gtest/gtest.h>

namespace kavrin {
namespace {

TEST(PopupGeometry, FeaturesPlaceAndSizeTheWindow) {
    const QRect desktop(0, 0, 1920, 1080);
    const QRect frame(300, 300, 984, 538);
    const QMargins none;
    const struct {
        // A width or height of 0 keeps the frame's 984x538, and 60x20 is raised to 100x100. For x
        // = 5000 the limit is 1920 - 984 = 936.
        QRect requested;
        QRect expected;
    } cases[] = {
        {QRect(100, 50, 300, 200), QRect(100, 50, 300, 200)},
        {QRect(100, 50, 60, 20), QRect(100, 50, 100, 100)},
        {QRect(5000, 50, 300, 200),
         QRect(1920 - 984, 50, 300, 200)},  // pulled back at its old width
        {QRect(-500, -40, 300, 200),
         QRect(300, 300, 300, 200)},  // negatives count as set? no: raised to 0
        {QRect(0, 0, 0, 0), frame},   // nothing set
        {QRect(10, 20, 0, 0), QRect(10, 20, 984, 538)},
    };
    for (const auto& c : cases) {
        const QRect result = applyPopupFeatures(PopupFeatures::fromRequestedGeometry(c.requested),
                                                frame, none, desktop);
        // For the negative request both coordinates come out as 0, while its 300x200 size is kept.
        if (c.requested.x() < 0) {
            EXPECT_EQ(result.topLeft(), QPoint(0, 0));
            EXPECT_EQ(result.size(), QSize(300, 200));
        } else {
            EXPECT_EQ(result, c.expected) << c.requested.x() << "," << c.requested.width();
        }
    }
}

TEST(PopupGeometry, FrameMarginsAreAddedToTheClientSize) {
    const QRect result =
        applyPopupFeatures(PopupFeatures::fromRequestedGeometry(QRect(100, 50, 300, 200)),
                           QRect(0, 0, 500, 400), QMargins(1, 30, 1, 1), QRect(0, 0, 1920, 1080));
    // The margins widen 300 to 300 + 1 + 1 = 302 and heighten 200 to 200 + 30 + 1 = 231.
    EXPECT_EQ(result, QRect(100, 50, 302, 231));
}

}  // namespace
}  // namespace kavrin
