/*
 * Shows a running download by polling its shared DownloadState on a timer, so the downloading side
 * never has to call into the window. Data flows both ways through the atomics: the byte counts and
 * the finished flag are read here, while the cancelled flag is set here for the other side to
 * notice. The window deletes itself on closing, and the shared pointer keeps the state alive for
 * whichever side lasts longer.
 */
#include "browser/appwindows/download_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/files/download_guard.h"

namespace kavrin {

namespace {

constexpr int kRefreshMs = 250;

}  // namespace

DownloadWindow::DownloadWindow(std::shared_ptr<DownloadState> state)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint),
      m_state(std::move(state)),
      m_name(new QLabel(this)),
      m_bytes(new QLabel(this)),
      m_speed(new QLabel(this)),
      m_cancel(new QPushButton(QStringLiteral("取消"), this)) {
    setWindowTitle(QStringLiteral("正在下载"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);  // the program ends with its main window, as before
    m_name->setText(QStringLiteral("文档：") + QString::fromStdString(m_state->name));
    m_name->setTextInteractionFlags(Qt::NoTextInteraction);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_name);
    layout->addWidget(m_bytes);
    layout->addWidget(m_speed);
    layout->addLayout(buttons);
    setFixedWidth(380);

    // Bytes that came before the window are left out of the speed, because the clock starts now
    // too. With 3,000,000 at this point and 5,000,000 four seconds later, the speed is 500,000 per
    // second, not 1,250,000.
    m_receivedAtShow = m_state->received;
    m_shown.start();
    refresh();
    connect(m_cancel, &QPushButton::clicked, this, &DownloadWindow::cancel);
    connect(&m_refresh, &QTimer::timeout, this, &DownloadWindow::refresh);
    m_refresh.start(kRefreshMs);
}

void DownloadWindow::refresh() {
    // The finished flag is already set when close() reaches closeEvent, so a normal end is not
    // marked as cancelled.
    if (m_state->finished) {
        m_refresh.stop();
        close();
        return;
    }
    const long long received = m_state->received;
    const long long total = m_state->total;
    QString bytes = QStringLiteral("已下载：") +
                    QString::fromStdString(sizeText(static_cast<std::uint64_t>(received)));
    // A negative total, the starting value, means the size is not known, and the received bytes
    // stand alone.
    if (total >= 0) {
        bytes += QStringLiteral(" / ") +
                 QString::fromStdString(sizeText(static_cast<std::uint64_t>(total)));
    }
    m_bytes->setText(bytes);
    const double seconds = static_cast<double>(m_shown.elapsed()) / 1000.0;
    // This is the average since the window appeared. In the first 0.2 seconds it stays 0, which
    // avoids dividing by a time at or near zero.
    const auto perSecond =
        seconds > 0.2
            ? static_cast<std::uint64_t>(static_cast<double>(received - m_receivedAtShow) / seconds)
            : 0;
    m_speed->setText(QStringLiteral("速度：") + QString::fromStdString(sizeText(perSecond)) +
                     QStringLiteral("/秒"));
}

void DownloadWindow::cancel() {
    // This is just a request: the window stays open until refresh sees that the download has
    // finished.
    m_state->cancelled = true;
    m_cancel->setEnabled(false);
    m_cancel->setText(QStringLiteral("正在取消"));
}

void DownloadWindow::closeEvent(QCloseEvent* event) {
    if (!m_state->finished) {
        m_state->cancelled = true;  // closed by the person: the download stops
    }
    event->accept();
}

}  // namespace kavrin
