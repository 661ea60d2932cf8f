// A dashboard page on a local server, opened in a real browser window with the page API, and
// helpers to call `hxapi` from it and read the replies its `$hxapi.currCallBack` collected.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "browser/windows/browser_window.h"
#include "browser/windows/kavrin_page.h"
#include "support/test_server.h"
#include "test_bridge.h"
#include "wait.h"

namespace kavrin::test {

// The page collects every reply in window.replies.
inline const std::string kCollectorScript =
    "<script>window.replies=[];window.$hxapi={currCallBack:function(r){window.replies.push(r);}};"
    "window.early=typeof hxapi;</script>";

// Tests derive from this and work in one sequence: `open` a page, `eval` a script in it, then read
// what came back with `reply` or `replyCount`. The waits report a timeout with EXPECT, so a test
// carries on after one, with whatever value was there.
class BridgeFixture : public AppTest {
protected:
    void SetUp() override {
        dashboard.page("/kavrin/", "<html><head>" + kCollectorScript +
                                       "</head><body><iframe name='inner' src='/frame'></iframe>"
                                       "</body></html>");
        dashboard.page("/frame",
                       "<html><head><script>window.early=typeof hxapi;</script></head>"
                       "<body>frame</body></html>");
        dashboard.page("/viewer", "<html><head>" + kCollectorScript +
                                      "</head><body><iframe name='inner' src='/frame'></iframe>"
                                      "</body></html>");
        dashboard.page("/plain", "<html><body>no callback here</body></html>");
        dashboard.start();
        foreign.page("/foreign", "<html><head>" + kCollectorScript + "</head><body></body></html>");
        foreign.start();
        // The origin is taken from the started `dashboard` server, so pages of `foreign` belong to
        // another origin even though they carry the same collector script.
        api().dashboard().set(Origin::fromUrl(dashboard.url("/")));
    }
    void TearDown() override { test::deleteWindows<BrowserWindow>(); }

    // Returns after the first `loadFinished`. The handler ignores the signal's arguments, so a
    // load that failed ends the wait too. The window stays open for the rest of the test, and
    // `TearDown` deletes it.
    BrowserWindow* open(const std::string& url) {
        auto* form = new BrowserWindow(browser());
        form->setUrl(QString::fromStdString(url));
        int finished = 0;
        const auto connection =
            QObject::connect(form, &BrowserWindow::loadFinished, [&finished] { ++finished; });
        form->show();
        EXPECT_TRUE(waitFor([&] { return finished > 0; }));
        // The handler holds a reference to the local `finished`, and a test may navigate the
        // window again later, so the connection must end before this function returns.
        QObject::disconnect(connection);
        return form;
    }

    // Turns the asynchronous `runJavaScript` into a plain call by waiting for its callback. The
    // result is the value of the script's last expression, which is why many scripts in the tests
    // end in `;1`. A promise is not awaited.
    static QVariant eval(BrowserWindow* form, const QString& script) {
        QVariant result;
        bool done = false;
        form->page()->runJavaScript(script, [&](const QVariant& value) {
            result = value;
            done = true;
        });
        EXPECT_TRUE(waitFor([&] { return done; }, 60000));
        return result;
    }

    static int replyCount(BrowserWindow* form) {
        return eval(form, "window.replies.length").toInt();
    }

    // Waits for the n-th reply (0-based) and returns it as JSON text (strings quoted).
    static QJsonValue reply(BrowserWindow* form, int index, int timeoutMs = 20000) {
        EXPECT_TRUE(waitFor([&] { return replyCount(form) > index; }, timeoutMs))
            << "no reply " << index;
        const QString text =
            eval(form, QStringLiteral("JSON.stringify(window.replies[%1])").arg(index)).toString();
        // A JSON document holds an array or an object, so a bare value is wrapped first: the text
        // "222" in quotes becomes ["222"], and `at(0)` takes it out again.
        return QJsonDocument::fromJson(("[" + text + "]").toUtf8()).array().at(0);
    }

    // A JavaScript string literal holding the text.
    static QString literal(const QString& text) {
        // The array is there only to get the text quoted and escaped. Cutting one character from
        // each end removes its brackets, so ["a"] becomes "a" with its quotes.
        const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(json.mid(1, json.size() - 2));
    }

    TestServer dashboard;
    TestServer foreign;
};

}  // namespace kavrin::test
