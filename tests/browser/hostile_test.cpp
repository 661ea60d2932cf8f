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

// Every page API function with a request that would leave a trace if it ran: an item written,
// a window opened, a script run in the dashboard, the program ended.
QString everyCallScript(const QString& api, const QString& key) {
    return QStringLiteral(
               "(function(api,key){var out=[];"
               "var req=JSON.stringify({key:key,val:'pwned'});"
               "var win=JSON.stringify({name:'',script:'window.top.hit=1;',"
               "url:'/plain',docname:'x.txt',localfile:'/etc/hostname'});"
               "var calls={setItem:req,setItemSync:req,getItem:req,getItemSync:req,"
               "existItem:req,existItemSync:req,rmItem:req,rmItemSync:req,execScript:win,"
               "showDocBrowser:win,openFile:win,fileSaveAs:win,fileCache:win,fileIsCached:win,"
               "localFileIsExists:win,localFileIsExistsSync:win,afterGetFileUrl:win,"
               "getDeviceStr:'',getDeviceId:'',getHXDeviceId:'',getHXDeviceInfo:'',"
               "MD5:'abc',MD5Sync:'abc',sayHelloword:'',apiVersion:'',exitApp:''};"
               "for(var n in calls){try{out.push(n+'='+api[n](calls[n]));}"
               "catch(e){out.push(n+'!'+e);}}return out.join('\\n');})(%1,%2)")
        .arg(api, key);
}

// Forwarded calls in everyCallScript (all but the synchronous ones and `test`).
constexpr int kForwardedCalls = 20;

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
            test::testPageApi().store().remove(m_key);
        } catch (...) {
        }
        BridgeFixture::TearDown();
    }
    bool itemWritten() const { return test::testPageApi().store().exists(m_key); }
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
    // The replies from `from` on are `count` refusals.
    static void expectRefusedReplies(BrowserWindow* form, int from, int count) {
        ASSERT_TRUE(waitFor([&] { return replyCount(form) >= from + count; }, 30000));
        for (int i = from; i < from + count; ++i) {
            const QJsonObject r = reply(form, i).toObject();
            EXPECT_EQ(r["errcode"].toInt(), 1) << i;
            EXPECT_TRUE(r["errmsg"].toString().contains(QStringLiteral("不能调用 hxapi"))) << i;
        }
    }

    std::string m_key;
};

TEST_F(Hostile, AForeignWindowGetsEveryCallRefused) {
    auto* dash = open(dashboard.url("/kavrin/"));
    auto* stranger = open(foreign.url("/foreign"));
    const auto before = windows().size();
    const QString out = eval(stranger, everyCallScript("hxapi", keyLiteral())).toString();
    const QStringList lines = out.split('\n');
    ASSERT_EQ(lines.size(), 26) << out.toStdString();
    for (const QString& line : lines) {
        // Synchronous calls answer with the refusal; forwarded ones return nothing.
        EXPECT_TRUE(line.endsWith('=') || line.endsWith(QStringLiteral("=undefined")) ||
                    line.contains(QStringLiteral("\"errcode\":1")))
            << line.toStdString();
    }
    expectRefusedReplies(stranger, 0, kForwardedCalls);
    test::spin(300);
    EXPECT_EQ(replyCount(stranger), kForwardedCalls);
    EXPECT_FALSE(itemWritten());
    EXPECT_EQ(windows().size(), before);
    EXPECT_FALSE(eval(dash, "window.hit === 1").toBool());
    EXPECT_FALSE(eval(stranger, "window.hit === 1").toBool());
}

TEST_F(Hostile, AForeignFrameInsideTheDashboardGetsEveryCallRefused) {
    auto* dash = open(dashboard.url("/kavrin/"));
    ASSERT_TRUE(addForeignFrame(dash));
    const auto before = windows().size();
    // The frame's own calls, made by its own script.
    const QString out = eval(dash, QStringLiteral("window.frames[1].eval(%1)")
                                       .arg(literal(everyCallScript("hxapi", keyLiteral()))))
                            .toString();
    ASSERT_EQ(out.split('\n').size(), 26) << out.toStdString();
    // Replies go to the top frame, which is the dashboard.
    expectRefusedReplies(dash, 0, kForwardedCalls);
    test::spin(300);
    EXPECT_EQ(replyCount(dash), kForwardedCalls);
    EXPECT_FALSE(itemWritten());
    EXPECT_EQ(windows().size(), before);
    EXPECT_FALSE(eval(dash, "window.hit === 1").toBool());
}

// With web security off, a page the dashboard opens could otherwise reach the dashboard
// frame's own `hxapi` through `window.opener`, where the calls carry the dashboard's origin.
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
