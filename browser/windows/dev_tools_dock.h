// The developer tools of a browser window, docked beside the browser (F12) or below it
// (Ctrl+F12) at a quarter of the window; the same key again closes them, the other key moves
// them. The page has the keys first: only a key the page does not take toggles the tools.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWebEngineView>

class QSplitter;
class QWidget;

namespace kavrin {

class DevToolsDock : public QObject {
    Q_OBJECT
public:
    enum class Side { Right, Bottom };

    // The dock's splitter fills `clientPanel`; the browser view goes first in it.
    DevToolsDock(QWidget* clientPanel, QObject* parent);

    QSplitter* splitter() const { return m_splitter; }
    // The browser whose page the tools inspect.
    void setBrowserView(QWebEngineView* view) { m_browserView = view; }

    bool isShown() const;
    bool isOnRight() const { return m_onRight; }
    QWidget* toolsView() const;

    // The key toggle: opens the tools on `side`, moves them there, or closes them when they are
    // open there already. The change comes from the event loop.
    void toggle(Side side);
    // Opens the tools at the element under `viewPos` (from the event loop).
    void inspect(const QPoint& viewPos);
    // Removes the tools at once (the browser is closing).
    void destroyTools();

signals:
    void toggled(bool shown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void open(const QPoint& inspectAt);
    void close();

    QWidget* m_clientPanel;
    QSplitter* m_splitter;
    QPointer<QWebEngineView> m_browserView;
    QWebEngineView* m_toolsView = nullptr;
    bool m_onRight = false;
    bool m_f12DownUnhandled = false;
};

}  // namespace kavrin
