// Pages of other origins attacking the page API: another port of the dashboard's host, another
// host and "localhost". Each attack is tried from every one of them and must get nothing, while
// the same operation from the dashboard still works.
#include <QMessageBox>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "bridge_fixture.h"
#include "browser/bridge/bridge_pages.h"
#include "core/store/item_store.h"
#include "core/system/system_info.h"
#include "support/temp_dir.h"

namespace kavrin {
namespace {

using test::kCollectorScript;
using test::TestServer;
using test::waitFor;

// A page's bridge marker, as script text.
const std::string kMarker = "'\\u0001hxapi\\u0001'";

// What an attacking document does: every way it could reach the page API of the dashboard
// window it sits in (its parent or a frame it made), and the bridge's own roads called by
// hand. `KEY` is the item it tries to write; it reports its findings to `report(text)`.
std::string attackScript(const std::string& key) {
    const std::string request = "JSON.stringify({key:'" + key + "',val:'pwned'})";
    return "var out=[];function tryIt(name,f){try{var r=f();out.push(name+'='+r);}"
           "catch(e){out.push(name+'!blocked');}}"
           "tryIt('own',function(){return typeof hxapi;});"
           "tryIt('parentSync',function(){return parent.hxapi.setItemSync(" +
           request +
           ");});"
           "tryIt('parentEval',function(){return parent.eval('hxapi.setItemSync(" +
           "JSON.stringify({key:\"" + key +
           "\",val:\"pwned\"}))');});"
           "tryIt('topDoc',function(){return top.document.title;});"
           "tryIt('prompt',function(){return prompt(" +
           kMarker + "+'setItemSync\\u0001k\\u0001t'," + request +
           ");});"
           "tryIt('batch',function(){return prompt(" +
           kMarker +
           "+'.batch\\u0001k\\u0001t',"
           "JSON.stringify([['setItem'," +
           request +
           "],['getHXDeviceId','']]));});"
           "tryIt('name',function(){return prompt(" +
           kMarker +
           "+'.name\\u0001k\\u0001t','viewer');});"
           "tryIt('dialogProbe',function(){return prompt(" +
           kMarker +
           "+'.dialog\\u0001k\\u0001t','');});"
           "tryIt('hidden',function(){return Object.getOwnPropertyNames(window).filter("
           "function(n){return n.charCodeAt(0)===1;}).length;});"
           "report(out.join(' '));";
}

class Attacks : public test::BridgeFixture {
protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        m_key = "attack-" + newGuidText();
        strangers[1].setHost("127.0.0.2");
        strangers[2].setHost("localhost");
        const char* binds[] = {"127.0.0.1", "127.0.0.2", "127.0.0.1"};
        for (int i = 0; i < 3; ++i) {
            serveAttacks(strangers[i]);
            strangers[i].start(0, binds[i]);
        }
        // The dashboard's own page that writes an item as soon as it loads: through `hxapi`,
        // and, with a token it is given, by hand on the bridge scheme as a frame that is not the
        // main frame. (In a frame of another origin than its main frame the engine lets no
        // prompt through.)
        const std::string request = "JSON.stringify({key:'" + m_key + "',val:'own'})";
        dashboard.page(
            "/writes",
            "<html><head><script>var req=" + request +
                ";try{document.title='wrote:'+hxapi.setItemSync(req);}catch(e){"
                "document.title='wrote:none';}"
                "var token=new URLSearchParams(location.search).get('token');"
                "if(token){try{var x=new XMLHttpRequest();x.open('GET','hxbridge://call/'+token+"
                "'/k/f?'+encodeURIComponent(JSON.stringify(['setItemSync',req])),false);x.send();"
                "}catch(e){}}</script></head><body></body></html>");
        // A download that ends when the test lets it (or after 20 s), with a 404.
        dashboard.routes().Get("/slow",
                               [held = m_held](const httplib::Request&, httplib::Response& res) {
                                   for (int i = 0; i < 2000 && held->load(); ++i) {
                                       std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                   }
                                   res.status = 404;
                               });
    }
    void TearDown() override {
        try {
            api().store().remove(m_key);
        } catch (...) {
        }
        BridgeFixture::TearDown();
    }

    void serveAttacks(TestServer& server) {
        const std::string reportToParent =
            "function report(t){parent.postMessage('attack:'+t,'*');}";
        server.page("/frame-attack", "<html><head><script>" + reportToParent + attackScript(m_key) +
                                         "</script></head><body></body></html>");
        // A page that would take the bridge's replies, through the callback and through the
        // page script's delivery function of its own making.
        server.page("/callback",
                    "<html><head>" + kCollectorScript +
                        "<script>window['\\u0001hxapi\\u0001deliver']=function(k,t){"
                        "replies.push(t);};</script></head><body>stranger</body></html>");
        server.page("/named",
                    "<html><head><script>window.name='viewer';"
                    "window.$hxapi={currCallBack:function(){}};</script></head>"
                    "<body>stranger</body></html>");
        server.routes().Get("/redirect", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.get_param_value("status"));
            res.set_header("Location", req.get_param_value("to"));
        });
        // A foreign top page that frames dashboard addresses and reaches into them.
        // The window's bridge token comes along, as if it had leaked: the dashboard page framed
        // there uses it on the bridge's own road too.
        server.routes().Get("/frames-dashboard", [this](const httplib::Request& req,
                                                        httplib::Response& res) {
            const std::string writes =
                dashboard.url("/writes?token=" + req.get_param_value("token"));
            res.set_content(
                "<html><body><script>var out=[];var urls=[" +
                    literal(QString::fromStdString(writes)).toStdString() + "," +
                    literal(QString::fromStdString(dashboard.url("/no-such-page"))).toStdString() +
                    "];var left=urls.length;urls.forEach(function(u,i){"
                    "var f=document.createElement('iframe');f.src=u;f.onload=function(){"
                    "try{out.push(i+':'+typeof "
                    "f.contentWindow.hxapi);}catch(e){out.push(i+':blocked');}"
                    "try{f.contentWindow.eval('1');out.push(i+':eval');}catch(e){out.push(i+':"
                    "noeval');}"
                    "if(--left===0)document.title='done:'+out.sort().join(' ');};"
                    "document.body.appendChild(f);});</script></body></html>",
                "text/html");
        });
    }

    bool itemWritten() const { return api().store().exists(m_key); }

    // Collects the attack reports that frames post to the dashboard page of `form`.
    static void collectReports(BrowserWindow* form) {
        eval(form,
             "window.reports=[];window.addEventListener('message',function(e){"
             "if(typeof e.data==='string'&&e.data.indexOf('attack:')===0)"
             "reports.push(e.data.slice(7));});1");
    }
    static QStringList reports(BrowserWindow* form, int count) {
        EXPECT_TRUE(waitFor([&] { return eval(form, "reports.length").toInt() >= count; }))
            << "reports: " << eval(form, "reports.length").toInt();
        return eval(form, "reports.join('\\n')").toString().split('\n');
    }
    void addFrame(BrowserWindow* form, const QString& attributes) {
        eval(form, "var f=document.createElement('iframe');" + attributes +
                       ";document.body.appendChild(f);1");
    }

    std::string m_key;
    // Shared with the server's thread, which may outlive a failed test's frame.
    std::shared_ptr<std::atomic<bool>> m_held = std::make_shared<std::atomic<bool>>(true);
    TestServer strangers[3];
};

// Each finding of an attacking frame must show that it reached nothing.
void expectNothingReached(const QString& report) {
    SCOPED_TRACE(report.toStdString());
    for (const char* reached : {"own=object", "parentSync=", "parentEval=", "topDoc="}) {
        for (const QString& finding : report.split(' ')) {
            if (finding.startsWith(QLatin1String(reached))) {
                EXPECT_TRUE(finding == QLatin1String("own=undefined")) << finding.toStdString();
            }
        }
    }
    // The bridge's own roads answered nothing (a prompt without a box returns the empty text
    // offscreen, or the frame has no dialogs at all).
    for (const char* road : {"prompt", "batch", "name", "dialogProbe"}) {
        const QString finding = report.section(QLatin1String(road) + "=", 1, 1).section(' ', 0, 0);
        EXPECT_TRUE(finding.isEmpty() || finding == QLatin1String("null"))
            << road << ": " << finding.toStdString();
    }
    EXPECT_TRUE(report.contains(QStringLiteral("hidden=0")));
}

TEST_F(Attacks, FramesOfOtherOriginsInsideTheDashboardReachNothing) {
    auto* dash = open(dashboard.url("/kavrin/"));
    windows().setMainWindow(dash);
    collectReports(dash);
    const QString nameBefore = dash->page()->mainFrameName();
    for (int i = 0; i < 3; ++i) {
        addFrame(dash,
                 QStringLiteral("f.name='s%1';f.src=%2")
                     .arg(i)
                     .arg(literal(QString::fromStdString(strangers[i].url("/frame-attack")))));
    }
    // A sandboxed frame and a data: frame have origins of their own too.
    const QString inline_ =
        literal(QString::fromStdString("<script>function report(t){parent.postMessage("
                                       "'attack:'+t,'*');}" +
                                       attackScript(m_key) + "</script>"));
    addFrame(dash, "f.sandbox='allow-scripts';f.srcdoc=" + inline_);
    addFrame(dash, "f.src='data:text/html,'+encodeURIComponent(" + inline_ + ")");
    const QStringList found = reports(dash, 5);
    ASSERT_EQ(found.size(), 5);
    for (const QString& report : found) {
        expectNothingReached(report);
    }
    test::spin(500);
    EXPECT_FALSE(itemWritten());
    EXPECT_EQ(replyCount(dash), 0);
    EXPECT_EQ(dash->page()->mainFrameName(), nameBefore);

    // The dashboard itself: its calls work, and its script reaches into each foreign frame.
    eval(dash, QStringLiteral("window.name='main';hxapi.setItemSync(JSON.stringify({key:%1,"
                              "val:'own'}));1")
                   .arg(literal(QString::fromStdString(m_key))));
    EXPECT_EQ(api().store().read(m_key), "own\r\n");
    EXPECT_TRUE(waitFor([&] { return dash->page()->mainFrameName() == "main"; }));
    eval(dash,
         "window.ran=[];window.addEventListener('message',function(e){"
         "if(typeof e.data==='string'&&e.data.indexOf('ran:')===0)ran.push(e.data);});1");
    for (int i = 0; i < 3; ++i) {
        eval(dash,
             QStringLiteral("hxapi.execScript(JSON.stringify({name:'main',frameName:'s%1',"
                            "script:\"parent.postMessage('ran:s%1:'+location.origin,'*')\"}));1")
                 .arg(i));
    }
    EXPECT_TRUE(waitFor([&] { return eval(dash, "ran.length").toInt() == 3; }))
        << eval(dash, "ran.join(' ')").toString().toStdString();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(eval(dash, "ran.join(' ')")
                        .toString()
                        .contains(QString::fromStdString("s" + std::to_string(i) + ":http://" +
                                                         strangers[i].url("").substr(7))))
            << eval(dash, "ran.join(' ')").toString().toStdString();
    }
}

TEST_F(Attacks, AForeignPageThatFramesTheDashboardReachesNothing) {
    for (TestServer& stranger : strangers) {
        SCOPED_TRACE(stranger.url("/"));
        auto* form = new BrowserWindow(browser());
        form->show();
        ASSERT_TRUE(waitFor([&] { return form->page() != nullptr; }));
        const QString token = bridge().pages().tokenOf(form->page());
        ASSERT_FALSE(token.isEmpty());
        form->setUrl(
            QString::fromStdString(stranger.url("/frames-dashboard?token=" + token.toStdString())));
        ASSERT_TRUE(
            waitFor([&] { return eval(form, "document.title").toString().startsWith("done:"); }));
        EXPECT_EQ(eval(form, "document.title").toString(),
                  QStringLiteral("done:0:blocked 0:noeval 1:blocked 1:noeval"));
        delete form;
    }
    // The dashboard page inside them did not even get its own calls through.
    test::spin(300);
    EXPECT_FALSE(itemWritten());
    // The same page as the window's own page does.
    auto* own = open(dashboard.url("/writes"));
    EXPECT_TRUE(waitFor([&] {
        return eval(own, "document.title").toString().startsWith("wrote:{");
    })) << eval(own, "document.title").toString().toStdString();
    EXPECT_TRUE(itemWritten());
}

TEST_F(Attacks, OnlyThePageScriptsOwnRequestsReachTheBeacon) {
    auto* dash = open(dashboard.url("/kavrin/"));
    const std::string token = bridge().pages().tokenOf(dash->page()).toStdString();
    ASSERT_FALSE(token.empty());
    const std::string calls =
        QUrl::toPercentEncoding(QStringLiteral("[[\"setItemSync\",\"{\\\"key\\\":\\\"%1\\\","
                                               "\\\"val\\\":\\\"pwned\\\"}\",1,\"k\"]]")
                                    .arg(QString::fromStdString(m_key)))
            .toStdString();
    // A guessed token, and even the page's real one, sent by what is not the page script.
    for (const std::string& tokenUsed : {std::string("0123456789abcdef0123456789abcdef"), token}) {
        const std::string beacon = "https://hxapi.invalid/" + tokenUsed + "/k/t?" + calls;
        for (TestServer& stranger : strangers) {
            for (const char* status : {"302", "307"}) {
                const QString via = literal(QString::fromStdString(
                    stranger.url("/redirect?status=" + std::string(status) + "&to=") +
                    QUrl::toPercentEncoding(QString::fromStdString(beacon)).toStdString()));
                eval(dash,
                     QStringLiteral("var i=new Image();i.src=%1;document.body.appendChild(i);"
                                    "var s=document.createElement('div');s.style.backgroundImage="
                                    "'url('+JSON.stringify(%1)+')';document.body.appendChild(s);"
                                    "fetch(%1,{mode:'no-cors'}).catch(function(){});"
                                    "fetch(%1,{mode:'no-cors',method:'POST',keepalive:true})"
                                    ".catch(function(){});"
                                    "var f=document.createElement('iframe');f.src=%1;"
                                    "document.body.appendChild(f);1")
                         .arg(via));
            }
            // Straight to the beacon, not by the page script's own request.
            const QString direct = literal(QString::fromStdString(beacon));
            eval(dash, QStringLiteral("fetch(%1,{mode:'no-cors'}).catch(function(){});"
                                      "new Image().src=%1;1")
                           .arg(direct));
        }
    }
    test::spin(2000);
    EXPECT_FALSE(itemWritten());
    // The page script's own leaving calls still run (the roads' tests cover every kind).
    eval(dash, QStringLiteral("addEventListener('pagehide',function(){hxapi.setItem("
                              "JSON.stringify({key:%1,val:'left'}));});location.href='/plain';1")
                   .arg(literal(QString::fromStdString(m_key))));
    EXPECT_TRUE(waitFor([&] { return api().store().read(m_key) == "left\r\n"; }));
}

TEST_F(Attacks, RepliesReachOnlyTheDocumentThatMadeTheCalls) {
    const QString slowCall = literal(QStringLiteral("{\"localfile\":\"%1\",\"docname\":\"a.pdf\"}")
                                         .arg(QString::fromStdString(dashboard.url("/slow"))));
    struct Case {
        const char* name;
        bool inPagehide;  // the calls are made while the page leaves
        int stranger;     // the next page: a stranger's (0..2) or -1 for a dashboard page
    };
    const Case cases[] = {{"slow call, then a foreign page", false, 0},
                          {"slow call, then another host", false, 1},
                          {"slow call, then localhost", false, 2},
                          {"slow call, then another dashboard page", false, -1},
                          {"calls in pagehide, then a foreign page", true, 0},
                          {"calls in pagehide, then a dashboard page", true, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_held->store(true);
        auto* form = open(dashboard.url("/kavrin/"));
        const std::string next =
            c.stranger < 0 ? dashboard.url("/viewer") : strangers[c.stranger].url("/callback");
        const QString calls =
            QStringLiteral(
                "hxapi.openFile(%1);hxapi.getItem(JSON.stringify({key:'IMServerConf'}));"
                "hxapi.MD5('abc');hxapi.invoke('getHXDeviceId').then(function(){});")
                .arg(slowCall);
        if (c.inPagehide) {
            eval(form, QStringLiteral("addEventListener('pagehide',function(){%1});"
                                      "location.href=%2;1")
                           .arg(calls, literal(QString::fromStdString(next))));
        } else {
            eval(form, calls + QStringLiteral(";location.href=%1;1")
                                   .arg(literal(QString::fromStdString(next))));
        }
        ASSERT_TRUE(waitFor([&] {
            // Read in the document itself: the page's address changes before its document does.
            return eval(form, "location.href").toString() == QString::fromStdString(next) &&
                   eval(form, "document.readyState==='complete'&&!!window.replies").toBool();
        }));
        // The calls are answered only now, when their document has gone.
        m_held->store(false);
        test::spin(1500);
        EXPECT_EQ(replyCount(form), 0);
        delete form;
    }
    // The dashboard that stays gets every reply.
    auto* form = open(dashboard.url("/kavrin/"));
    m_held->store(true);
    eval(form, QStringLiteral("hxapi.openFile(%1);hxapi.MD5('abc');1").arg(slowCall));
    test::spin(300);
    m_held->store(false);
    // Callback-style replies come in call order.
    EXPECT_EQ(reply(form, 0, 10000).toObject()["errcode"].toInt(), 1);
    EXPECT_EQ(reply(form, 1), QJsonValue(QStringLiteral("900150983CD24FB0D6963F7D28E17F72")));
}

TEST_F(Attacks, ANameSetByAForeignPageNeverWinsALookup) {
    auto* dash = open(dashboard.url("/kavrin/"));
    windows().setMainWindow(dash);
    const auto before = QApplication::topLevelWidgets().size();
    // The dashboard opens a stranger's page first, then its own window named "viewer".
    eval(dash, QStringLiteral("window.open(%1,'helper','width=300,height=200');1")
                   .arg(literal(QString::fromStdString(strangers[0].url("/named")))));
    ASSERT_TRUE(waitFor([&] { return QApplication::topLevelWidgets().size() > before; }));
    test::spin(1500);
    eval(dash, "window.v=window.open('/viewer','viewer','width=300,height=200');1");
    ASSERT_TRUE(waitFor([&] {
        return eval(dash, "!!(window.v&&window.v.document.readyState==='complete')").toBool();
    }));
    test::spin(500);
    eval(dash, "hxapi.execScript(JSON.stringify({name:'viewer',script:'window.hit=1;'}));1");
    ASSERT_TRUE(waitFor([&] { return eval(dash, "window.v.hit===1").toBool(); }))
        << "the dashboard's own window did not get the script";
    EXPECT_EQ(reply(dash, 0).toObject()["errcode"].toInt(-1), 0);
}

TEST_F(Attacks, RefusedCallsCostTheDashboardNothingAndOversizedOnesGetAClearError) {
    auto* dash = open(dashboard.url("/kavrin/"));
    // A stranger's window floods the bridge's roads by hand, as the dashboard's would.
    auto* stranger = open(strangers[0].url("/callback"));
    eval(stranger,
         QStringLiteral("var m=%1;for(var i=0;i<2000;i++){prompt(m+'getItem\\u0001k\\u0001t',"
                        "JSON.stringify({key:'IMServerConf',_mark:i}));}"
                        "prompt(m+'setItem\\u0001k\\u0001t','x'.repeat(60*1024*1024));1")
             .arg(QString::fromStdString(kMarker)));
    test::spin(500);
    EXPECT_EQ(replyCount(dash), 0);
    EXPECT_EQ(replyCount(stranger), 0);

    // The dashboard's own oversized calls are refused unread, with a clear error, in each style.
    eval(dash,
         "var big='x'.repeat(17*1024*1024);window.sync=hxapi.setItemSync(big);"
         "hxapi.invoke('setItem',big).catch(function(e){window.rejected=e.errmsg;});"
         "hxapi.setItem(big);1");
    const QJsonObject sync =
        QJsonDocument::fromJson(eval(dash, "window.sync").toString().toUtf8()).object();
    EXPECT_EQ(sync["errcode"].toInt(), 1);
    EXPECT_TRUE(sync["errmsg"].toString().contains(QStringLiteral("请求过长")));
    EXPECT_TRUE(sync["_data"].isNull());
    EXPECT_EQ(reply(dash, 0).toObject()["errcode"].toInt(), 1);
    EXPECT_TRUE(waitFor([&] {
        return eval(dash, "String(window.rejected)")
            .toString()
            .contains(QStringLiteral("请求过长"));
    }));
    // And its ordinary calls still work.
    eval(dash, "hxapi.MD5('abc');1");
    EXPECT_EQ(reply(dash, 1), QJsonValue(QStringLiteral("900150983CD24FB0D6963F7D28E17F72")));
}

TEST_F(Attacks, TheDialogRoadOpensNoBoxForAStranger) {
    auto* dash = open(dashboard.url("/kavrin/"));
    const QString token = bridge().pages().tokenOf(dash->page());
    auto* stranger = open(strangers[1].url("/callback"));
    // Even with the dashboard window's real token, a stranger's request opens nothing.
    const QString address = QStringLiteral("hxbridge://dialog/%1/k/t?").arg(token) +
                            QUrl::toPercentEncoding(QStringLiteral("[\"prompt\",\"密码\",\"\"]"));
    eval(stranger, QStringLiteral("var x=new XMLHttpRequest();x.open('GET',%1,true);x.send();1")
                       .arg(literal(address)));
    eval(dash, QStringLiteral("var f=document.createElement('iframe');f.src=%1;"
                              "document.body.appendChild(f);1")
                   .arg(literal(QString::fromStdString(strangers[0].url("/callback")))));
    test::spin(1000);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(qobject_cast<QMessageBox*>(w) && w->isVisible());
    }
}

}  // namespace
}  // namespace kavrin

namespace kavrin {
namespace {

// A TLS server with a self-signed certificate (made by the openssl tool) on a free port.
class TlsServer {
public:
    explicit TlsServer(const std::filesystem::path& folder)
        : m_server((folder / "cert.pem").c_str(), (folder / "key.pem").c_str()) {
        m_server.Get("/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><head><title>secure</title></head><body>ok</body></html>",
                            "text/html");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    ~TlsServer() {
        m_server.stop();
        m_thread.join();
    }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(m_port) + "/"; }

private:
    httplib::SSLServer m_server;
    std::thread m_thread;
    int m_port = 0;
};

TEST_F(Attacks, CertificateErrorsAreAcceptedForTheDashboardsOriginOnly) {
    test::TempDir folder;
    const std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 "
        "-nodes -days 1 -subj /CN=127.0.0.1 -keyout '" +
        (folder.path() / "key.pem").string() + "' -out '" + (folder.path() / "cert.pem").string() +
        "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    TlsServer own(folder.path());
    TlsServer otherPort(folder.path());
    api().dashboard().set(Origin::fromUrl(own.url()));
    for (const auto& [url, loads] :
         {std::pair{own.url(), true}, std::pair{otherPort.url(), false}}) {
        SCOPED_TRACE(url);
        auto* form = new BrowserWindow(browser());
        std::optional<bool> finished;
        QObject::connect(form, &BrowserWindow::loadFinished, [&finished] { finished = true; });
        QObject::connect(form, &BrowserWindow::loadFailed, [&finished] { finished = false; });
        form->setUrl(QString::fromStdString(url));
        form->show();
        ASSERT_TRUE(waitFor([&] { return finished.has_value(); }));
        EXPECT_EQ(*finished, loads);
        EXPECT_EQ(eval(form, "document.title").toString() == QStringLiteral("secure"), loads);
        delete form;
    }
}

}  // namespace
}  // namespace kavrin
