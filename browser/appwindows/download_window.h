// The small window that shows a long download: the document's name, the bytes so far, the speed
// and a "取消" button. It follows a download's shared state and closes itself when the download
// has ended. Closing it cancels the download, as the button does.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <memory>
#include <string>

class QLabel;
class QPushButton;

namespace kavrin {

// What the downloading thread and the window share.
struct DownloadState {
    std::string name;
    std::atomic<long long> received{0};
    std::atomic<long long> total{-1};
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};
};

class DownloadWindow : public QWidget {
    Q_OBJECT
public:
    explicit DownloadWindow(std::shared_ptr<DownloadState> state);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void refresh();
    void cancel();

    std::shared_ptr<DownloadState> m_state;
    QLabel* m_name;
    QLabel* m_bytes;
    QLabel* m_speed;
    QPushButton* m_cancel;
    QTimer m_refresh;
    QElapsedTimer m_shown;
    long long m_receivedAtShow = 0;
};

}  // namespace kavrin
