// Hostile pages: pages of other servers that reach for the page API directly, from a frame
// inside the dashboard, or through the dashboard window that opened them.
#include <QMessageBox>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "bridge_fixture.h"
#include "browser/windows/popup_window.h"
#include "core/store/item_store.h"
#include "core/system/system_info.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace kavrin {
namespace {

using test::waitFor;

// JSON text of a value, for messages that show it.
std::string jsonText(const QJsonValue& value) {
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2).toStdString();
}

std::vector<PageFunction> functionsOf(PageCall call) {
    std::vector<PageFunction> result;
    for (const PageFunction& function : PageApi::pageFunctions()) {
        if (function.call == call) {
            result.push_back(function);
        }
    }
    return result;
}

// Closes the information boxes that open while it lives and keeps their captions and texts.
class BoxCloser {
public:
    BoxCloser() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes << box->windowTitle() + "|" + box->text();
                box->accept();
            }
        });
        m_timer.start(50);
    }
    QStringList boxes;

private:
    QTimer m_timer;
};

class Hostile : public test::BridgeFixture {
protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        m_key = "hostile-" + newGuidText();
        test::writeBytes(m_document, "a document\n");
        foreign.page("/opener-attack",
                     "<html><head><script>var r='no-opener';try{if(window.opener){"
                     "r=window.opener.hxapi.setItemSync(JSON.stringify({key:'" +
                         m_key +
                         "',val:'pwned'}));}}catch(e){r='blocked';}"
                         "document.title='done:'+r;</script></head><body></body></html>");
    }
    void TearDown() override {
        try {
            api().store().remove(m_key);
        } catch (...) {
        }
        BridgeFixture::TearDown();
    }
    bool itemWritten() const { return api().store().exists(m_key); }
    QString keyLiteral() const { return literal(QString::fromStdString(m_key)); }

    // A request that leaves a trace wherever it runs: an item written, a document opened, a
    // script run in the dashboard, a window opened.
    QString request() const {
        const QJsonObject request{{"key", QString::fromStdString(m_key)},
                                  {"val", "pwned"},
                                  {"name", ""},
                                  {"script", "window.top.hit=1;"},
                                  {"url", "/plain"},
                                  {"docname", "x.txt"},
                                  {"localfile", QString::fromStdString(m_document.string())}};
        return QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact));
    }

    enum class Road {
        Prompt,  // by hand on the bridge's prompt channel, claiming a main frame, then a frame
        Page,    // through `hxapi` in the main frame, then in the frame inside it
    };
    // Calls each function twice, with the request if it sends one, and returns what each call
    // returned, in order (null for nothing).
    static QJsonArray callEach(BrowserWindow* form, const std::vector<PageFunction>& functions,
                               const QString& request, Road road) {
        QStringList calls;
        for (const PageFunction& function : functions) {
            calls << QStringLiteral("[%1,%2]").arg(
                literal(QString::fromLatin1(function.name)),
                literal(function.sendsRequest ? request : QString()));
        }
        const QString call =
            road == Road::Prompt
                ? QStringLiteral(
                      "prompt('\\u0001hxapi\\u0001'+c[0]+'\\u0001k\\u0001'+(i?'f':'t'),c[1])")
                : QStringLiteral("[window,frames[0]][i].hxapi[c[0]](c[1])");
        const QString out = eval(form, QStringLiteral("JSON.stringify([%1].flatMap(function(c){"
                                                      "return [0,1].map(function(i){var r=%2;"
                                                      "return r===undefined?null:r;});}))")
                                           .arg(calls.join(','), call))
                                .toString();
        return QJsonDocument::fromJson(out.toUtf8()).array();
    }

    static std::vector<BrowserWindow*> topLevelBrowserWindows() {
        std::vector<BrowserWindow*> result;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* form = qobject_cast<BrowserWindow*>(w)) {
                result.push_back(form);
            }
        }
        return result;
    }
    static BrowserWindow* newWindow(const std::vector<BrowserWindow*>& known) {
        for (BrowserWindow* form : topLevelBrowserWindows()) {
            if (std::find(known.begin(), known.end(), form) == known.end()) {
                return form;
            }
        }
        return nullptr;
    }
    std::string m_key;
    test::TempDir m_folder;
    std::filesystem::path m_document = m_folder.path() / "document.txt";
};

TEST_F(Hostile, AForeignWindowGetsNothingFromAnyFunction) {
    auto* dash = open(dashboard.url("/kavrin/"));
    auto* stranger = open(foreign.url("/foreign"));
    EXPECT_EQ(eval(stranger, "typeof hxapi").toString(), QStringLiteral("undefined"));
    const auto before = topLevelBrowserWindows().size();
    const auto opened = openedFiles().opened().size();
    BoxCloser closer;
    const std::vector<PageFunction>& every = PageApi::pageFunctions();
    const QJsonArray refused = callEach(stranger, every, request(), Road::Prompt);
    // The bridge takes each call (the engine shows no prompt of its own, which would answer
    // null) and answers none of them, not even with a synchronous function's own answer.
    ASSERT_EQ(refused.size(), 2 * static_cast<int>(every.size()));
    for (int i = 0; i < refused.size(); ++i) {
        EXPECT_EQ(jsonText(refused[i]), "\"\"") << every[i / 2].name;
    }
    test::spin(500);
    EXPECT_EQ(replyCount(stranger), 0);
    EXPECT_EQ(replyCount(dash), 0);
    EXPECT_FALSE(itemWritten());
    EXPECT_EQ(topLevelBrowserWindows().size(), before);
    EXPECT_EQ(openedFiles().opened().size(), opened);
    EXPECT_TRUE(closer.boxes.isEmpty()) << closer.boxes.join(',').toStdString();
    EXPECT_FALSE(eval(dash, "window.hit === 1").toBool());
    EXPECT_FALSE(eval(stranger, "window.hit === 1").toBool());

    // The same calls from the dashboard reach the page API. Its synchronous functions answer
    // as the page API itself does, given the same calls in the same order.
    const std::vector<PageFunction> synchronous = functionsOf(PageCall::Synchronous);
    const QJsonArray direct = callEach(dash, synchronous, request(), Road::Page);
    if (itemWritten()) {
        api().store().remove(m_key);
    }
    QJsonArray expected;
    for (const PageFunction& function : synchronous) {
        for (int frame = 0; frame < 2; ++frame) {
            expected.push_back(
                QString::fromStdString(api()
                                           .runSynchronous(function.name, request().toStdString())
                                           .value()));
        }
    }
    EXPECT_EQ(jsonText(direct), jsonText(expected));
    // Each forwarded call returns at once and is answered through the callback (all but exitApp,
    // which would end the test program).
    std::vector<PageFunction> forwarded = functionsOf(PageCall::Forwarded);
    std::erase_if(forwarded,
                  [](const PageFunction& f) { return f.name == std::string("exitApp"); });
    const QJsonArray answered = callEach(dash, forwarded, request(), Road::Page);
    ASSERT_EQ(answered.size(), 2 * static_cast<int>(forwarded.size()));
    for (int i = 0; i < answered.size(); ++i) {
        EXPECT_EQ(jsonText(answered[i]), forwarded[i / 2].returnsText ? "\"\"" : "null")
            << forwarded[i / 2].name;
    }
    EXPECT_TRUE(waitFor([&] { return replyCount(dash) >= answered.size(); }, 120000));
    test::spin(300);
    EXPECT_EQ(replyCount(dash), answered.size());
    EXPECT_EQ(closer.boxes.size(), 4);  // apiVersion's two boxes, twice
    EXPECT_EQ(openedFiles().opened().size(), opened + 2);
}

// A page the dashboard opens could otherwise reach the dashboard frame's own `hxapi` through
// `window.opener`, where the calls carry the dashboard's origin.
TEST_F(Hostile, AForeignPopupOfTheDashboardHasNoOpener) {
    auto* dash = open(dashboard.url("/kavrin/"));
    const auto known = topLevelBrowserWindows();
    eval(dash, QStringLiteral("window.open(%1,'stranger','left=40,top=30,width=320,height=240');1")
                   .arg(literal(QString::fromStdString(foreign.url("/opener-attack")))));
    BrowserWindow* popup = nullptr;
    ASSERT_TRUE(waitFor([&] { return (popup = newWindow(known)) != nullptr; }));
    ASSERT_TRUE(waitFor([&] { return popup->windowTitle().startsWith("done:"); }, 20000));
    EXPECT_EQ(popup->windowTitle(), QStringLiteral("done:no-opener"));
    EXPECT_FALSE(itemWritten());
    // A window of its own (own profile), placed by the requested features.
    EXPECT_FALSE(qobject_cast<PopupWindow*>(popup));
    EXPECT_NE(popup->profile(), dash->profile());
    ASSERT_TRUE(waitFor([&] { return popup->browserView()->size() == QSize(320, 240); }))
        << popup->browserView()->size().width() << "x" << popup->browserView()->size().height();
    EXPECT_EQ(topLevelBrowserWindows().size(), known.size() + 1);  // the engine made no popup of its own
}

TEST_F(Hostile, ADashboardPopupThatNavigatesAwayLosesItsOpener) {
    auto* dash = open(dashboard.url("/kavrin/"));
    const auto known = topLevelBrowserWindows();
    eval(dash, "window.w=window.open('/frame','own','width=300,height=200');1");
    BrowserWindow* popup = nullptr;
    ASSERT_TRUE(waitFor([&] { return (popup = newWindow(known)) != nullptr; }));
    ASSERT_TRUE(qobject_cast<PopupWindow*>(popup));  // the dashboard's own popup
    ASSERT_TRUE(waitFor([&] { return popup->url().isEmpty() || popup->browserExists(); }));
    // The popup's own page has loaded (its blank first document is complete at once, and a
    // navigation the opener starts while the popup's load is under way is dropped by the engine).
    ASSERT_TRUE(waitFor([&] {
        return eval(dash,
                    "window.w.location.pathname=='/frame'&&"
                    "window.w.document.readyState=='complete'")
            .toBool();
    }));
    eval(dash, QStringLiteral("window.w.location.href=%1;1")
                   .arg(literal(QString::fromStdString(foreign.url("/opener-attack")))));
    // Whichever window the foreign page ends up in, it runs without an opener.
    auto done = [&] {
        for (BrowserWindow* form : topLevelBrowserWindows()) {
            if (form->windowTitle().startsWith("done:")) {
                return form;
            }
        }
        return static_cast<BrowserWindow*>(nullptr);
    };
    ASSERT_TRUE(waitFor([&] { return done() != nullptr; }, 20000));
    EXPECT_EQ(done()->windowTitle(), QStringLiteral("done:no-opener"));
    EXPECT_FALSE(itemWritten());
}

}  // namespace
}  // namespace kavrin
