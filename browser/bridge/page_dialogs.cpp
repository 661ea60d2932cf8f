/*
 * Shows a page's alert, confirm or prompt without blocking: openPageDialog() builds the box,
 * connects it to the request and returns while both are still open. The finished signal of the box
 * later turns the user's choice into JSON and replies to the job. Either side may go first, so the
 * job is held through a guarded pointer and its destruction closes the box.
 */
#include "browser/bridge/page_dialogs.h"

#include <QBuffer>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageBox>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineView>

#include "browser/windows/kavrin_page.h"

namespace kavrin {

namespace {

// The dialog's result as the JSON text the page script reads.
QByteArray resultText(const QJsonValue& value) {
    // The value is serialized inside an array and the two brackets are cut off: ["hi"] has six
    // characters, and mid(1, 4) leaves "hi" with its quotes.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

void answer(const QPointer<QWebEngineUrlRequestJob>& job, const QJsonValue& result) {
    // When the box closes because the job was destroyed, the pointer is already null and there is
    // nobody to answer.
    if (!job) {
        return;
    }
    auto* body = new QBuffer(job);
    body->setData(resultText(result));
    job->reply("application/json", body);
}

QDialog* createBox(QWidget* parent, const QString& kind, const QString& title, const QString& text,
                   const QString& value) {
    if (kind == QLatin1String("prompt")) {
        auto* box = new QInputDialog(parent);
        box->setWindowTitle(title);
        box->setLabelText(text);
        box->setTextValue(value);
        return box;
    }
    // Any kind other than prompt and confirm gets the alert's single OK button.
    const bool confirm = kind == QLatin1String("confirm");
    auto* box =
        new QMessageBox(QMessageBox::Information, title, text,
                        confirm ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, parent);
    // The text comes from the page; as plain text, any markup in it is shown literally.
    box->setTextFormat(Qt::PlainText);
    return box;
}

QString titleOf(const QString& kind, const QUrl& url) {
    const QString word = kind == QLatin1String("prompt")    ? QStringLiteral("Prompt")
                         : kind == QLatin1String("confirm") ? QStringLiteral("Confirm")
                                                            : QStringLiteral("Alert");
    return QStringLiteral("Javascript %1 - %2").arg(word, url.toString());
}

}  // namespace

void openPageDialog(QWebEngineUrlRequestJob* job, const QPointer<KavrinPage>& page,
                    const QString& kind, const QString& text, const QString& value) {
    // A page can be gone or have no view. The box then has no parent and blocks no window.
    QWebEngineView* view = page ? QWebEngineView::forPage(page) : nullptr;
    QDialog* box = createBox(view ? view->window() : nullptr, kind,
                             titleOf(kind, page ? page->url() : QUrl()), text, value);
    box->setAttribute(Qt::WA_DeleteOnClose, true);
    box->setWindowModality(view ? Qt::WindowModal : Qt::NonModal);
    const QPointer<QWebEngineUrlRequestJob> request(job);
    QObject::connect(box, &QDialog::finished, box, [request, box, kind](int result) {
        if (kind == QLatin1String("prompt")) {
            // The cast holds because createBox() chose the class by the same kind. A cancelled
            // prompt gives null, which the page can tell from an accepted empty text.
            const auto* input = static_cast<QInputDialog*>(box);
            answer(request, result == QDialog::Accepted ? QJsonValue(input->textValue())
                                                        : QJsonValue(QJsonValue::Null));
        } else if (kind == QLatin1String("confirm")) {
            const auto* message = static_cast<QMessageBox*>(box);
            // A message box finishes with a button's value, not with QDialog::Accepted, so the
            // clicked button is compared instead.
            answer(request, message->standardButton(message->clickedButton()) == QMessageBox::Ok);
        } else {
            answer(request, QJsonValue(QJsonValue::Null));
        }
    });
    // The page went away while its box was open.
    QObject::connect(job, &QObject::destroyed, box, &QWidget::close);
    box->show();
}

}  // namespace kavrin
