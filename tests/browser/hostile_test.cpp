// Hostile pages: pages of other servers that reach for the page API directly, from a frame
// inside the dashboard, or through the dashboard window that opened them.
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "bridge_fixture.h"
#include "browser/windows/popup_window.h"
#include "core/store/item_store.h"
#include "core/system/system_info.h"

namespace kavrin {
namespace {

using test::waitFor;

// Every page API function of the table, called by hand through the bridge's prompt channel with
// a request that would leave a trace if it ran: an item written, a window opened, a script run
// in the dashboard, the program ended. Reports what each call returned.
QString everyCallScript(const QString& key) {
    QStringList names;
    for (const PageFunction& function : PageApi::pageFunctions()) {
        names << QStringLiteral("'%1'").arg(QString::fromLatin1(function.name));
    }
    return QStringLiteral(
               "(function(names,key){var out=[];"
               "var req=JSON.stringify({key:key,val:'pwned',name:'',script:'window.top.hit=1;',"
               "url:'/plain',docname:'x.txt',localfile:'/etc/hostname'});"
               "names.forEach(function(n){['t','f'].forEach(function(flag){"
               "var r=prompt('\\u0001hxapi\\u0001'+n+'\\u0001k\\u0001'+flag,req);"
               "out.push(n+'='+r);});});"
               "return out.join('\\n');})([%1],%2)")
        .arg(names.join(','), key);
}

class Hostile : public test::BridgeFixture {
protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        m_key = "hostile-" + newGuidText();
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

    static std::vector<BrowserWindow*> windows() {
        std::vector<BrowserWindow*> result;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* form = qobject_cast<BrowserWindow*>(w)) {
                result.push_back(form);
            }
        }
        return result;
    }
    static BrowserWindow* newWindow(const std::vector<BrowserWindow*>& known) {
        for (BrowserWindow* form : windows()) {
            if (std::find(known.begin(), known.end(), form) == known.end()) {
                return form;
            }
        }
        return nullptr;
    }
    std::string m_key;
};

TEST_F(Hostile, AForeignWindowGetsNothingFromAnyFunction) {
    auto* dash = open(dashboard.url("/kavrin/"));
    auto* stranger = open(foreign.url("/foreign"));
    EXPECT_EQ(eval(stranger, "typeof hxapi").toString(), QStringLiteral("undefined"));
    const auto before = windows().size();
    const QString out = eval(stranger, everyCallScript(keyLiteral())).toString();
    const QStringList lines = out.split('\n');
    ASSERT_EQ(lines.size(), 2 * static_cast<int>(PageApi::pageFunctions().size()))
        << out.toStdString();
    for (const QString& line : lines) {
        EXPECT_TRUE(line.endsWith('=')) << line.toStdString();  // answered with nothing
    }
    test::spin(500);
    EXPECT_EQ(replyCount(stranger), 0);
    EXPECT_EQ(replyCount(dash), 0);
    EXPECT_FALSE(itemWritten());
    EXPECT_EQ(windows().size(), before);
    EXPECT_FALSE(eval(dash, "window.hit === 1").toBool());
    EXPECT_FALSE(eval(stranger, "window.hit === 1").toBool());
    // The same calls from the dashboard reach the page API (the program is not ended by the
    // test: exitApp and the windows' functions are left out here).
    const QString own =
        eval(dash, QStringLiteral("hxapi.setItemSync(JSON.stringify({key:%1,val:'own'}))")
                       .arg(keyLiteral()))
            .toString();
    EXPECT_TRUE(own.contains(QStringLiteral("\"errcode\":0"))) << own.toStdString();
    EXPECT_TRUE(itemWritten());
}

// A page the dashboard opens could otherwise reach the dashboard frame's own `hxapi` through
// `window.opener`, where the calls carry the dashboard's origin.
TEST_F(Hostile, AForeignPopupOfTheDashboardHasNoOpener) {
    auto* dash = open(dashboard.url("/kavrin/"));
    const auto known = windows();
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
    EXPECT_EQ(windows().size(), known.size() + 1);  // the engine made no popup of its own
}

TEST_F(Hostile, ADashboardPopupThatNavigatesAwayLosesItsOpener) {
    auto* dash = open(dashboard.url("/kavrin/"));
    const auto known = windows();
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
        for (BrowserWindow* form : windows()) {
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
