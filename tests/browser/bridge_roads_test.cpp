// The page API where the prompt channel is closed or the page does not cooperate: pages that
// are leaving, sandboxed frames, frames created by script, pages that replace built-ins, strict
// content policies, windows that sit in their own dialogs, and window names.
#include <QAbstractButton>
#include <QDateTime>
#include <QInputDialog>
#include <QMessageBox>

#include "bridge_fixture.h"
#include "core/store/item_store.h"
#include "core/system/system_info.h"

namespace kavrin {
namespace {

using test::kCollectorScript;
using test::waitFor;

// Replaces what a page could use to disturb the bridge before it calls `hxapi`.
const std::string kSpoiler =
    "<script>window.prompt=function(){return 'spoiled';};window.eval=function(){};"
    "window.postMessage=function(){};Function.prototype.call=function(){};"
    "Function.prototype.apply=function(){};Function.prototype.bind=function(){};"
    "JSON.stringify=function(){return '[]';};XMLHttpRequest.prototype.open=function(){};"
    "</script>";

class Roads : public test::BridgeFixture {
protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        m_prefix = "roads-" + newGuidText() + "-";
        dashboard.page("/boxed",
                       "<html><head>" + kCollectorScript +
                           "</head><body>"
                           "<iframe sandbox='allow-scripts allow-same-origin' src='/frame'>"
                           "</iframe><iframe sandbox='allow-scripts' src='/frame'></iframe>"
                           "</body></html>");
        dashboard.page("/spoiled", "<html><head>" + kCollectorScript + kSpoiler +
                                       "</head><body><iframe sandbox='allow-scripts "
                                       "allow-same-origin' src='/spoiled-frame'></iframe>"
                                       "</body></html>");
        // Names itself while it loads, and loads for 3 s.
        dashboard.page("/namer",
                       "<html><body><script>window.name='self-named';</script>"
                       "<img src='/slow.png'></body></html>");
        dashboard.routes().Get("/slow.png", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::seconds(3));
            res.set_content("", "image/png");
        });
        // Empties the window's name and goes back to the dashboard.
        foreign.page("/unname", "<html><body><script>window.name='';location.href='" +
                                    dashboard.url("/viewer") + "';</script></body></html>");
        dashboard.page("/spoiled-frame", "<html><head>" + kSpoiler + "</head><body></body></html>");
        const std::string strictFrame =
            "<html><head><script src='/no-eval.js'></script></head>"
            "<body>strict</body></html>";
        strict("/strict", "<html><head>" + kCollectorScript +
                              "</head><body><iframe name='strict' src='/strict-frame'></iframe>"
                              "</body></html>");
        strict("/strict-frame", strictFrame);
        dashboard.routes().Get("/no-eval.js", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(
                "window.eval=function(){window.evalUsed=1;};"
                "window.Function=function(){window.evalUsed=1;};",
                "text/javascript");
        });
    }
    void TearDown() override {
        for (const std::string& key : m_keys) {
            try {
                api().store().remove(key);
            } catch (...) {
            }
        }
        BridgeFixture::TearDown();
    }

    // A page whose content policy forbids eval (and inline script in frames).
    void strict(const std::string& path, const std::string& html) {
        // The handler runs long after strict() has returned, so it holds its own copies of the
        // path and the text.
        dashboard.routes().Get(path, [html, path](const httplib::Request&, httplib::Response& res) {
            // The outer page needs 'unsafe-inline' for the collector in its head. Any other path
            // gets 'self' alone. Neither value lists 'unsafe-eval', which is what makes the
            // browser refuse eval in both documents.
            res.set_header("Content-Security-Policy", path == "/strict"
                                                          ? "script-src 'self' 'unsafe-inline'"
                                                          : "script-src 'self'");
            res.set_content(html, "text/html; charset=utf-8");
        });
    }

    // Call this once per item and keep the result. It returns a copy, so later calls that grow
    // m_keys do not disturb it.
    std::string key(const std::string& name) {
        m_keys.push_back(m_prefix + name);
        return m_keys.back();
    }
    // Reads the store in the test process and not through the page, so it shows what a bridge call
    // really wrote. Values come back with a line end added: after setting 'x' this gives "x\r\n".
    std::optional<std::string> item(const std::string& key) { return api().store().read(key); }
    // `value` is a JavaScript expression and is pasted in unquoted: "'v'+i" is worked out by the
    // page on each pass of a loop, while a fixed text must bring its own quotes, as in "'s'". The
    // three-argument arg() fills all markers in one pass, so a percent sign in the key or value is
    // not taken for a marker.
    static QString setItemCall(const char* function, const std::string& key, const QString& value) {
        return QStringLiteral("hxapi.%1(JSON.stringify({key:%2,val:%3}))")
            .arg(QString::fromLatin1(function), literal(QString::fromStdString(key)), value);
    }
    // A request text written here, for pages whose JSON.stringify is not the engine's.
    static QString request(const std::string& key, const QString& value) {
        // The JSON is finished in C++ and then quoted as a JavaScript string, so the page only
        // hands it on. Unlike in setItemCall, `value` is plain text here and not an expression.
        return literal(QString::fromUtf8(
            QJsonDocument(QJsonObject{{"key", QString::fromStdString(key)}, {"val", value}})
                .toJson(QJsonDocument::Compact)));
    }
    static QString envelopeOf(BrowserWindow* form, const QString& script) {
        return eval(form, script).toString();
    }

    std::string m_prefix;
    std::vector<std::string> m_keys;
};

// Each case opens a new window and installs a handler that makes a run of forwarded calls and then
// one synchronous call. The page is then made to leave or its window hidden, and the store is read
// until both last values have arrived.
TEST_F(Roads, CallsMadeWhileThePageLeavesStillRun) {
    struct Case {
        const char* event;
        const char* target;
        int calls;    // forwarded calls on one key; the last value must be the one stored
        bool leaves;  // the page navigates away; otherwise its window is hidden
    };
    // Navigating within the dashboard raised no visibilitychange here; hiding the window does.
    const Case cases[] = {{"beforeunload", "window", 1, true},
                          {"pagehide", "window", 1, true},
                          {"unload", "window", 3000, true},
                          {"visibilitychange", "document", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        auto* form = open(dashboard.url("/kavrin/"));
        const std::string forwarded = key(std::string(c.event) + "-forwarded");
        const std::string synchronous = key(std::string(c.event) + "-sync");
        // Markers are filled lowest number first: event target and name, then the count, then the
        // two calls. The calls come last so that their text is not searched for markers again. The
        // final 1 gives eval a plain result.
        eval(form, QStringLiteral("%1.addEventListener('%2',function(){"
                                  "for(var i=0;i<%3;i++){%4;}%5;});1")
                       .arg(QString::fromLatin1(c.target), QString::fromLatin1(c.event))
                       .arg(c.calls)
                       .arg(setItemCall("setItem", forwarded, "'v'+i"),
                            setItemCall("setItemSync", synchronous, "'s'")));
        if (c.leaves) {
            eval(form, "location.href='/plain';1");
        } else {
            form->hide();
        }
        // Every call writes the item file again: thousands of writes take a while.
        ASSERT_TRUE(waitFor(
            [&] {
                // The loop counts from 0, so 3000 calls must end at "v2999" and a single call at
                // "v0". All forwarded calls share one key, so any other final value means that the
                // last call was lost or overtaken.
                return item(forwarded) == "v" + std::to_string(c.calls - 1) + "\r\n" &&
                       item(synchronous) == "s\r\n";
            },
            90000))
            << item(forwarded).value_or("(none)") << " " << item(synchronous).value_or("(none)");
        // The window has to live until both values are stored, since its calls may still be
        // running up to that point.
        delete form;
    }
}

TEST_F(Roads, SandboxedFramesGetAnswersAndOpaqueOnesAreRefused) {
    auto* form = open(dashboard.url("/boxed"));
    // The frame loads on its own schedule, so the test first waits until it exists and carries the
    // API.
    ASSERT_TRUE(waitFor([&] { return eval(form, "!!(frames[0]&&frames[0].hxapi)").toBool(); }));
    const std::string k = key("boxed");
    // The script runs in the top frame and calls into frames[0], which is possible because both
    // have the dashboard's origin. The Chinese text also shows that non-ASCII values survive the
    // way to the store.
    const QString set = envelopeOf(form, "frames[0]." + setItemCall("setItemSync", k, "'中文'"));
    // The default of -1 matters: a reply that is not JSON or has no errcode yields -1 and fails,
    // where a default of 0 would let it pass as success.
    EXPECT_EQ(QJsonDocument::fromJson(set.toUtf8()).object()["errcode"].toInt(-1), 0)
        << set.toStdString();
    EXPECT_EQ(item(k), "中文\r\n");
    const QString get =
        envelopeOf(form, QStringLiteral("frames[0].hxapi.getItemSync(JSON.stringify({key:%1}))")
                             .arg(literal(QString::fromStdString(k))));
    EXPECT_EQ(QJsonDocument::fromJson(get.toUtf8()).object()["content"].toString(),
              QStringLiteral("中文\r\n"));
    eval(form, "frames[0].hxapi.MD5('abc')");
    // Index 0 is right although two bridge calls came earlier, because those were synchronous and
    // left nothing in the collected replies.
    EXPECT_EQ(reply(form, 0), QJsonValue(QStringLiteral("900150983CD24FB0D6963F7D28E17F72")));
    // A sandbox shows no dialogs; the page API keeps it that way.
    EXPECT_TRUE(
        eval(form, "frames[0].confirm('x')===false && frames[0].prompt('x')===null").toBool());
    // A frame without its own origin is not the dashboard: it gets no page API, and the
    // dashboard cannot reach into it either.
    EXPECT_EQ(eval(form,
                   "(function(){try{return typeof frames[1].hxapi;}catch(e){"
                   "return 'blocked';}})()")
                  .toString(),
              QStringLiteral("blocked"));
    EXPECT_EQ(item(k), "中文\r\n");
}

TEST_F(Roads, FramesCreatedByScriptHaveTheApi) {
    auto* form = open(dashboard.url("/kavrin/"));
    struct Case {
        const char* name;
        const char* script;  // leaves the frame's MD5Sync('abc') in window.got
    };
    // The first and third scripts use the API in the same turn in which they create the frame,
    // before any load event could help, so it must be present at once. The second rewrites the
    // frame's document, and the written script reports through parent.got. The last looks the
    // frame up by name after a timeout.
    const Case cases[] = {
        {"blank",
         "var f=document.createElement('iframe');document.body.appendChild(f);"
         "window.got=f.contentWindow.hxapi.MD5Sync('abc');"},
        {"written",
         "var f=document.createElement('iframe');document.body.appendChild(f);"
         "var d=f.contentDocument;d.open();d.write('<script>parent.got="
         "hxapi.MD5Sync(\"abc\")</scr'+'ipt>');d.close();"},
        {"nested",
         "var f=document.createElement('iframe');document.body.appendChild(f);"
         "var d=f.contentDocument;var g=d.createElement('iframe');d.body.appendChild(g);"
         "window.got=g.contentWindow.hxapi.MD5Sync('abc');"},
        {"through frames[]",
         "var f=document.createElement('iframe');f.name='later';"
         "document.body.appendChild(f);"
         "setTimeout(function(){window.got=frames['later'].hxapi."
         "MD5Sync('abc');});"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // got is cleared first, so the digest left by the previous case cannot satisfy this one.
        // The frames of earlier cases stay in the page.
        eval(form, QStringLiteral("window.got=null;%1;1").arg(QString::fromLatin1(c.script)));
        EXPECT_TRUE(waitFor([&] {
            return eval(form, "window.got").toString() ==
                   QStringLiteral("900150983CD24FB0D6963F7D28E17F72");
        }));
    }
    // A forwarded call from such a frame is answered in the top frame.
    eval(form, "document.querySelector('iframe:last-of-type').contentWindow.hxapi.MD5('abc');1");
    EXPECT_EQ(reply(form, 0), QJsonValue(QStringLiteral("900150983CD24FB0D6963F7D28E17F72")));
}

// Synchronous calls are checked from the top page and from its frame, then forwarded ones from
// both. The requests are built by request(), because JSON.stringify on this page returns '[]' for
// any input.
TEST_F(Roads, PagesThatReplaceBuiltInsStillReachTheBridge) {
    auto* form = open(dashboard.url("/spoiled"));
    ASSERT_TRUE(waitFor([&] { return eval(form, "!!frames[0].hxapi").toBool(); }));
    const std::string k = key("spoiled");
    for (const QString& frame : {QStringLiteral("window"), QStringLiteral("frames[0]")}) {
        SCOPED_TRACE(frame.toStdString());
        const QString set = envelopeOf(form, frame + ".hxapi.setItemSync(" + request(k, "x") + ")");
        EXPECT_TRUE(set.contains(QStringLiteral("\"errcode\":0"))) << set.toStdString();
    }
    eval(form, "frames[0].hxapi.MD5('abc');hxapi.MD5('abc');1");
    // Exactly two replies are expected, one for each forwarded call; the synchronous calls above
    // add none.
    ASSERT_TRUE(waitFor([&] { return replyCount(form) == 2; }));
    // Both calls hash the same text, so joining the two answers gives the digest twice whichever
    // call is answered first.
    EXPECT_EQ(eval(form, "window.replies[0]+window.replies[1]").toString(),
              QStringLiteral("900150983CD24FB0D6963F7D28E17F72900150983CD24FB0D6963F7D28E17F72"));
    EXPECT_EQ(item(k), "x\r\n");
}

// Sends one script to a named frame and one with a frame name that matches nothing, then checks
// that each ran in the right document: the first in the frame, the second in the main frame of the
// window.
TEST_F(Roads, FrameScriptsRunUnderAStrictPolicyWithoutThePagesEval) {
    auto* form = open(dashboard.url("/strict"));
    // The scripts below are addressed to '' and 'root'. The window is made the main window first
    // so that both find it.
    windows().setMainWindow(form);
    ASSERT_TRUE(waitFor(
        [&] { return eval(form, "frames[0].document.readyState").toString() == "complete"; }));
    eval(form,
         "hxapi.execScript(JSON.stringify({name:'',frameName:'strict',"
         "script:'window.ran=(window.ran||0)+1;var declared=1;'}));"
         "hxapi.execScript(JSON.stringify({name:'root',frameName:'none',"
         "script:'window.mainRan=1;'}));1");
    EXPECT_EQ(reply(form, 0).toObject()["errcode"].toInt(-1), 0);
    EXPECT_EQ(reply(form, 1).toObject()["errcode"].toInt(-1), 0);
    // The script adds to a counter instead of setting a flag, so a value of 1 means that it ran
    // once.
    EXPECT_TRUE(waitFor([&] { return eval(form, "frames[0].ran===1").toBool(); }));
    // `declared` shows up as a window property only if the script ran at global level; inside a
    // function its var would have stayed local. evalUsed must be missing, which shows that the
    // page's replaced eval and Function were not called.
    EXPECT_TRUE(eval(form, "frames[0].declared===1 && !frames[0].evalUsed").toBool());
    EXPECT_TRUE(waitFor([&] { return eval(form, "window.mainRan===1").toBool(); }));
    // The script meant for the frame must not have run in the top document as well.
    EXPECT_TRUE(eval(form, "window.ran===undefined").toBool());
}

TEST_F(Roads, FrameScriptsReachFramesAtTheMainFramesAddressAndAfterTheMainFrameLeft) {
    dashboard.page("/again",
                   "<html><body><iframe name='again' src='/again'></iframe></body></html>");
    // The frame's dashboard page has another origin than this one, so the test cannot read the
    // frame from outside. The frame posts messages to its parent instead, and the listener
    // collects them in `ran`.
    foreign.page("/frames-again",
                 "<html><head><script>window.ran=[];window.addEventListener('message',"
                 "function(e){ran.push(String(e.data));});</script></head><body>"
                 "<iframe name='back' src='" +
                     dashboard.url("/again") + "'></iframe></body></html>");
    auto* main = open(dashboard.url("/again"));
    windows().setMainWindow(main);
    auto* caller = open(dashboard.url("/plain"));
    // The request comes from a third window that stays on a dashboard page, so it can still be
    // made after the main window has left for a foreign one.
    auto execInMain = [&](const char* frameName, const char* script) {
        eval(caller, QStringLiteral("hxapi.execScript(JSON.stringify({name:'root',frameName:'%1',"
                                    "script:%2}));1")
                         .arg(QLatin1String(frameName), literal(QLatin1String(script))));
    };

    // A frame that loads the main frame's page again: the main frame places the script itself.
    ASSERT_TRUE(waitFor(
        [&] { return eval(main, "frames[0].document.readyState").toString() == "complete"; }));
    execInMain("again", "window.hit=(window.hit||0)+1;");
    EXPECT_TRUE(waitFor([&] { return eval(main, "frames[0].hit").toInt() == 1; }));

    // The main window leaves for a foreign page that frames the address it had: only the frame
    // agent can place a script in that frame now.
    main->setUrl(QString::fromStdString(foreign.url("/frames-again")));
    // Only the foreign page creates `ran` as an array, so this also tells that the navigation has
    // finished.
    ASSERT_TRUE(waitFor([&] { return eval(main, "Array.isArray(window.ran)").toBool(); }));
    // The frame may not have loaded when the first script is sent, so the request is repeated,
    // with up to 2 seconds for a message each time.
    ASSERT_TRUE(waitFor([&] {
        execInMain("back", "parent.postMessage('ran:'+location.href,'*')");
        return waitFor([&] { return eval(main, "ran.length").toInt() > 0; }, 2000);
    }));
    // The message carries the address of the document in which the script ran. Had it run in the
    // main frame, where parent is the window itself, the text would hold the foreign address.
    EXPECT_EQ(eval(main, "ran[0]").toString(),
              QString::fromStdString("ran:" + dashboard.url("/again")));
}

TEST_F(Roads, ExecScriptFindsWindowsByTheNamesTheyReport) {
    auto* dash = open(dashboard.url("/kavrin/"));
    auto* other = open(dashboard.url("/viewer"));
    auto execTo = [&](const QString& name) {
        const int before = replyCount(dash);
        eval(dash, QStringLiteral("hxapi.execScript(JSON.stringify({name:%1,script:"
                                  "'window.hits=(window.hits||0)+1;'}));1")
                       .arg(literal(name)));
        return reply(dash, before).toObject();
    };
    eval(other, "window.name='first';1");
    EXPECT_EQ(execTo("first")["errcode"].toInt(-1), 0);
    EXPECT_TRUE(waitFor([&] { return eval(other, "window.hits").toInt() == 1; }));
    // A name changed in a loop: the last one counts.
    eval(other, "for(var i=0;i<20000;i++){window.name='n'+i;}window.name='second';1");
    EXPECT_EQ(execTo("second")["errcode"].toInt(-1), 0);
    const QJsonObject gone = execTo("first");
    EXPECT_EQ(gone["errcode"].toInt(), 1);
    EXPECT_EQ(gone["errmsg"].toString(), QStringLiteral("名称为“first”的窗口不存在"));
    EXPECT_TRUE(waitFor([&] { return eval(other, "window.hits").toInt() == 2; }));
    // A page of another origin empties the name and the dashboard comes back: its document,
    // which makes no call, still says that the window no longer has the old name.
    other->page()->load(QUrl(QString::fromStdString(foreign.url("/unname"))));
    EXPECT_TRUE(waitFor([&] {
        return other->page()->url() == QUrl(QString::fromStdString(dashboard.url("/viewer"))) &&
               eval(other, "document.readyState").toString() == QStringLiteral("complete");
    }));
    EXPECT_TRUE(waitFor([&] { return execTo("second")["errcode"].toInt() == 1; }));
    eval(other, "window.name='second';1");
    // A name the page gives itself is known before its load ends.
    auto* namer = new BrowserWindow(browser());
    namer->setUrl(QString::fromStdString(dashboard.url("/namer")));
    namer->show();
    EXPECT_TRUE(waitFor([&] { return execTo("self-named")["errcode"].toInt(-1) == 0; }, 2500));
    EXPECT_NE(eval(namer, "document.readyState").toString(), QStringLiteral("complete"));
    // A busy page is not asked: the lookup of another window answers while it is busy.
    auto* busy = open(dashboard.url("/plain"));
    busy->page()->runJavaScript("var t=Date.now()+4000;while(Date.now()<t){}");
    test::spin(200);
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    EXPECT_EQ(execTo("second")["errcode"].toInt(-1), 0);
    EXPECT_LT(QDateTime::currentMSecsSinceEpoch() - started, 3500);
}

// Opens each kind of page dialog in one window and, while the box is up, uses the bridge from
// another. Then it closes the box and compares what the page's call returned.
TEST_F(Roads, AWindowInItsDialogBlocksOnlyItself) {
    auto* dash = open(dashboard.url("/kavrin/"));
    auto* target = open(dashboard.url("/viewer"));
    eval(target, "window.name='target';1");
    auto* waiting = open(dashboard.url("/viewer"));
    eval(waiting, "window.name='waiting';1");
    eval(dash, "window.ticks=0;setInterval(function(){ticks++;},20);1");
    // Boxes are matched by their text as well as their type, so an unrelated box is not picked up.
    // prompt() appears as a QInputDialog, the other two as a QMessageBox. The result is null while
    // no such box is visible.
    auto findBox = [](const QString& text) -> QDialog* {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w);
                box && box->isVisible() && box->text() == text) {
                return box;
            }
            if (auto* box = qobject_cast<QInputDialog*>(w);
                box && box->isVisible() && box->labelText() == text) {
                return box;
            }
        }
        return nullptr;
    };
    struct Case {
        const char* call;    // the page's dialog call
        bool accept;         // how the box is closed
        const char* result;  // JSON of what the call returned
    };
    // Expected values are JSON text, so the accepted prompt's default comes back in double quotes.
    // alert() returns undefined, for which JSON.stringify gives no text; the added '' in the
    // script turns that into "undefined".
    const Case cases[] = {{"alert('停一下')", true, "undefined"},
                          {"confirm('停一下')", true, "true"},
                          {"confirm('停一下')", false, "false"},
                          {"prompt('停一下','默认')", true, "\"默认\""},
                          {"prompt('停一下')", false, "null"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // Started without waiting, since the script stands still inside the dialog call until the
        // box is closed further down.
        waiting->page()->runJavaScript(
            QStringLiteral("window.result=JSON.stringify(%1)+'';").arg(QString::fromUtf8(c.call)));
        QDialog* box = nullptr;
        ASSERT_TRUE(waitFor([&] { return (box = findBox(QStringLiteral("停一下"))) != nullptr; }));
        // The dashboard runs on: its timers, its bridge calls, and script sent to other windows,
        // the waiting one included.
        const int ticks = eval(dash, "window.ticks").toInt();
        // Replies pile up over the five cases, so each case counts from where the last one ended:
        // `before` is the MD5 answer, and the next two belong to the execScript calls in order.
        const int before = replyCount(dash);
        eval(dash,
             "hxapi.MD5('abc');hxapi.execScript(JSON.stringify({name:'target',"
             "script:'window.reached=(window.reached||0)+1;'}));"
             "hxapi.execScript(JSON.stringify({name:'waiting',script:'1'}));1");
        EXPECT_TRUE(reply(dash, before).isString());
        EXPECT_EQ(reply(dash, before + 1).toObject()["errcode"].toInt(-1), 0);
        EXPECT_EQ(reply(dash, before + 2).toObject()["errcode"].toInt(-1), 0);
        EXPECT_TRUE(waitFor([&] { return eval(target, "window.reached").toInt() > 0; }, 5000));
        EXPECT_GT(eval(dash, "window.ticks").toInt(), ticks);
        // The box must still be open here, otherwise the checks above would not have run during
        // the dialog.
        ASSERT_TRUE(box->isVisible());
        // button() returns null for a button the box does not have, so a new case may only use
        // `accept` = false where the box offers Cancel.
        if (auto* message = qobject_cast<QMessageBox*>(box)) {
            message->button(c.accept ? QMessageBox::Ok : QMessageBox::Cancel)->click();
        } else {
            c.accept ? box->accept() : box->reject();
        }
        EXPECT_TRUE(waitFor([&] {
            return eval(waiting, "window.result").toString() == QString::fromUtf8(c.result);
        })) << eval(waiting, "window.result").toString().toStdString();
        // Cleared so that the next case cannot pass on this result: the two confirm cases and the
        // two prompt cases differ only in what they return.
        eval(waiting, "window.result=null;1");
    }
}

TEST_F(Roads, FramesThatGoAwayMidCallLoseNothingStored) {
    auto* form = open(dashboard.url("/kavrin/"));
    const std::string k = key("removed");
    // The frame starts a burst and is removed in the same script; a box of a removed frame
    // closes with it.
    eval(form, QStringLiteral("var f=document.createElement('iframe');document.body.appendChild(f);"
                              "var w=f.contentWindow;for(var i=0;i<500;i++){w.%1;}"
                              "f.remove();1")
                   .arg(setItemCall("setItem", k, "'v'+i")));
    // i runs from 0 to 499, so "v499" is the last of the 500 calls, made just before the frame was
    // removed.
    EXPECT_TRUE(waitFor([&] { return item(k) == "v499\r\n"; }));
    // The answers go to the top frame, which is still there, so all 500 must arrive although the
    // calling frame is gone.
    ASSERT_TRUE(waitFor([&] { return replyCount(form) == 500; }, 30000));
    // Each reply echoes its request in _data, so reply number i must carry 'v' followed by i. This
    // proves the order as well as the count.
    EXPECT_TRUE(
        eval(form, "window.replies.every(function(r,i){return r._data.val==='v'+i;})").toBool());
    // A burst cut short by a navigation: the calls made before it all ran.
    const std::string n = key("navigated");
    eval(form, QStringLiteral("for(var i=0;i<1000;i++){%1;}location.href='/plain';1")
                   .arg(setItemCall("setItem", n, "'v'+i")));
    // Only the store is checked this time, because the page that collects the replies is itself
    // being left.
    EXPECT_TRUE(waitFor([&] { return item(n) == "v999\r\n"; }));
}

}  // namespace
}  // namespace kavrin
