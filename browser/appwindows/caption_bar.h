// The caption pictures of a borderless browser window and its own frame behaviour: pictures
// laid out from the right edge, the hover and click rules, resizing from the 10-pixel bands and
// moving by the title strip through the window system.
#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <array>

#include "browser/appwindows/caption_logic.h"
#include "browser/appwindows/caption_picture.h"

class QWidget;
class QRect;

namespace kavrin {

// The maximised place of a borderless window: the full width of the screen and the height of
// its work area.
QRect maximisedGeometry(const QRect& screen, const QRect& workArea);

class CaptionBar : public QObject {
    Q_OBJECT
public:
    // `extraGlyph` is the glyph of the fifth pair (gear for the settings, information, ...);
    // `captionHeight` the height of the title strip that moves the window.
    CaptionBar(QWidget* window, Glyph extraGlyph, int captionHeight);

    CaptionPicture* picture(Picture picture) const;
    const CaptionButtons& state() const { return m_state; }

    // For a window that starts maximised.
    void startMaximised();
    // Places the pictures for the window's current width.
    void layout();
    // A press on the window's own surface: resize from a band, move from the title strip.
    bool handlePress(QPoint windowPos);
    // The cursor for a point of the window's own surface.
    Qt::CursorShape cursorAt(QPoint windowPos) const;

signals:
    // Close, maximise, restore and minimise are carried out here; the window handles the fifth
    // pair's click.
    void extraClicked();

protected:
    // The window's own surface: the frame line, resizing and moving, the cursor over the
    // bands, the pictures' places and the maximised size.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void carryOut(CaptionAction action);
    void leave(Picture hover);
    void checkPointerLeft();
    void followWindowState(Qt::WindowStates oldState);
    void watchIconified();
    void placeKeepingState(const QRect& geometry);
    void placeMaximised();
    void keepMaximised();
    void apply();
    void startResize(QPoint windowPos);

    QWidget* m_window;
    int m_captionHeight;
    CaptionButtons m_state;
    QTimer m_hoverWatch;
    QRect m_normalGeometry;
    bool m_placing = false;
    bool m_windowManager = true;
    enum class Iconified { No, Unmapping, Unmapped } m_iconified = Iconified::No;
    std::array<CaptionPicture*, static_cast<int>(Picture::Count)> m_pictures{};
};

}  // namespace kavrin
