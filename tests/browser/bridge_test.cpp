/*
 * Drives the page API from script in browser windows and checks both ways an answer can come back:
 * as the return value of a Sync call, or through a callback whose values the page collects.
 * reply(form, n) reads the collected answers from 0 upwards, so the index in a test depends on how
 * many forwarded calls that page made before; synchronous calls do not count. Where an extra reply
 * must be ruled out, the test lets the event loop spin for a while before it counts. The tests
 * also cover frames, unknown function names, awkward requests, bursts and pages that navigate
 * away.
 */
#include <QMessageBox>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "bridge_fixture.h"
#include "browser/bridge/bridge_dispatcher.h"
#include "browser/bridge/page_script.h"

namespace kavrin {
namespace {

using test::waitFor;

class Bridge : public test::BridgeFixture {
protected:
    // The seed does not change while a test runs, so the same name gives the same key each time.
    // The item test relies on this when it asks for "a" once to write and again to read and
    // remove.
    std::string key(const char* name) {
        return std::string("bridge-test-") + name + "-" +
               std::to_string(::testing::UnitTest::GetInstance()->random_seed());
    }
};

TEST_F(Bridge, EveryFrameHasTheApiBeforeItsScripts) {
    auto* form = open(dashboard.url("/kavrin/"));
    EXPECT_EQ(eval(form, "window.early").toString(), QStringLiteral("object"));
    EXPECT_EQ(eval(form, "window.frames[0].early").toString(), QStringLiteral("object"));
    // Exactly the table's functions, in its order.
    QStringList table;
    // The expected list is built from the C++ table, so a new function needs no change here.
    // Object.keys returns such names in the order they were added, which is why the order can be
    // compared too.
    for (const PageFunction& function : PageApi::pageFunctions()) {
        table << QString::fromLatin1(function.name);
    }
    EXPECT_EQ(eval(form, "Object.keys(hxapi).join(',')").toString(), table.join(','));
    EXPECT_EQ(eval(form, "hxapi.test()").toString(), QStringLiteral("222"));
    EXPECT_EQ(replyCount(form), 0);
}

TEST_F(Bridge, ItemCallsAnswerThroughTheCallbackOrDirectly) {
    auto* form = open(dashboard.url("/kavrin/"));
    const QString request =
        QStringLiteral("{\"key\":\"%1\",\"val\":\"x\"}").arg(QString::fromStdString(key("a")));
    // A forwarded call returns nothing to the script itself; its outcome appears only in the reply
    // read below.
    EXPECT_EQ(eval(form, "hxapi.setItem(" + literal(request) + ")").toString(), QString());
    const QJsonObject set = reply(form, 0).toObject();
    // _data holds the request as a parsed object, not as the text that was sent.
    EXPECT_EQ(set["_data"].toObject(), QJsonDocument::fromJson(request.toUtf8()).object());
    EXPECT_EQ(set["errcode"].toInt(-1), 0);

    const QString get = QStringLiteral("{\"key\":\"%1\"}").arg(QString::fromStdString(key("a")));
    const QString sync = eval(form, "hxapi.getItemSync(" + literal(get) + ")").toString();
    const QJsonObject direct = QJsonDocument::fromJson(sync.toUtf8()).object();
    EXPECT_EQ(direct["content"].toString(), QStringLiteral("x\r\n"));
    EXPECT_EQ(direct["errcode"].toInt(-1), 0);
    // Synchronous calls cause no callback.
    test::spin(300);
    EXPECT_EQ(replyCount(form), 1);

    eval(form, "hxapi.rmItem(" + literal(get) + ")");
    // After the removal, content must be false. The default of true makes a reply without that
    // field fail.
    EXPECT_FALSE(reply(form, 1).toObject()["content"].toBool(true));
    EXPECT_TRUE(sync.toStdString().find_first_of("\x80") == std::string::npos);
}

TEST_F(Bridge, BareTextAndEmptyReplies) {
    auto* form = open(dashboard.url("/kavrin/"));
    eval(form, "hxapi.MD5('abc')");
    EXPECT_EQ(reply(form, 0), QJsonValue(QStringLiteral("900150983CD24FB0D6963F7D28E17F72")));
    EXPECT_EQ(eval(form, "hxapi.MD5Sync('abc')").toString(),
              QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
    eval(form, "hxapi.fileCache('{}')");
    // Even an empty answer calls the callback, and it arrives as an empty string and not as null.
    EXPECT_EQ(reply(form, 1), QJsonValue(QString()));
    EXPECT_EQ(eval(form, "hxapi.localFileIsExistsSync('{}')").toString(), QString());
    eval(form, "hxapi.sayHelloword('')");
    const QJsonObject hello = reply(form, 2).toObject();
    EXPECT_EQ(hello["value"].toString(), QStringLiteral("你好，林一禾，Abc, 123"));
    EXPECT_FALSE(hello.contains("errcode"));
    EXPECT_TRUE(hello["_data"].isNull());
}

TEST_F(Bridge, ApiVersionShowsTwoBoxesBeforeItsReply) {
    auto* form = open(dashboard.url("/kavrin/"));
    QStringList boxes;
    // A modal box runs its own event loop and holds up the call until it is closed. The timer
    // keeps firing inside that loop, so it can note the box's title and text and then accept it.
    // With no box up, the cast gives null and the tick does nothing.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes << box->windowTitle() + "|" + box->text();
            box->accept();
        }
    });
    closer.start(50);
    eval(form, "hxapi.apiVersion('')");
    const QJsonObject version = reply(form, 0).toObject();
    EXPECT_EQ(version["version"].toString(), QStringLiteral("20180915150505"));
    EXPECT_FALSE(version.contains("errcode"));
    EXPECT_TRUE(version["_data"].isNull());
    // Checked with ASSERT because the lines below index into the list. The first box has an empty
    // text; the second shows the reply as JSON.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0], QStringLiteral("提示|"));
    EXPECT_TRUE(boxes[1].startsWith(QStringLiteral("提示|{\"_data\":null,\"version\"")));
}

TEST_F(Bridge, CallsFromAFrameAreAnsweredInTheTopFrame) {
    auto* form = open(dashboard.url("/kavrin/"));
    eval(form, "window.frames[0].hxapi.MD5('abc')");
    EXPECT_EQ(reply(form, 0), QJsonValue(QStringLiteral("900150983CD24FB0D6963F7D28E17F72")));
}

TEST_F(Bridge, UnknownNamesGetNoReply) {
    auto* form = open(dashboard.url("/kavrin/"));
    // The page's prompt channel, taken by a profile script (those run before the page API's).
    form->profile()->scripts()->insert([] {
        QWebEngineScript script;
        script.setSourceCode("window.channel=window.prompt.bind(window);");
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        // The main world is the one the page's own scripts run in, so they and eval can see
        // window.channel.
        script.setWorldId(QWebEngineScript::MainWorld);
        return script;
    }());
    // A script added to the profile takes effect only in documents created afterwards, hence the
    // reload.
    form->page()->triggerAction(QWebEnginePage::Reload);
    // The reloaded document with its own collector: the profile script has run, and so has the
    // page's head script that sets up `window.replies`.
    ASSERT_TRUE(waitFor([&] {
        return eval(form, "typeof window.channel=='function'&&document.readyState=='complete'")
            .toBool();
    }));
    // Sends an unknown name by two routes, the prompt channel and an image request, followed by
    // one valid call. Its answer shows that the bridge still works after them.
    eval(form,
         QStringLiteral(
             "channel(%1 + 'noSuchCall', '{}');"
             "new Image().src='hxbridge://call/x?'+encodeURIComponent('[\"noSuchCall\",\"\"]');"
             "hxapi.MD5('x')")
             .arg(literal(bridgeCallMarker())));
    EXPECT_TRUE(reply(form, 0).isString());
    test::spin(300);
    // The single reply is the MD5 answer, so neither unknown name produced one, not even late.
    EXPECT_EQ(replyCount(form), 1);
}

TEST_F(Bridge, HostileRequestsComeBackExactly) {
    auto* form = open(dashboard.url("/kavrin/"));
    // Quotes, a backslash, control characters and the line separator U+2028 can each break text
    // that is pasted into script or JSON unescaped. The reply must return them unchanged.
    const QString text = QStringLiteral("引号\"和'反斜杠\\ 控制\u0001\n\t\u2028结束");
    const QString request = QString::fromUtf8(
        QJsonDocument(QJsonObject{{"key", ""}, {"v", text}}).toJson(QJsonDocument::Compact));
    eval(form, "hxapi.getItem(" + literal(request) + ")");
    const QJsonObject r = reply(form, 0).toObject();
    EXPECT_EQ(r["_data"].toObject()["v"].toString(), text);
    EXPECT_EQ(r["errcode"].toInt(), 1);
    eval(form, "hxapi.getItem('not json {')");
    EXPECT_TRUE(reply(form, 1).toObject()["_data"].isNull());
    // Ten thousand opening brackets are deeply nested as well as incomplete JSON; the request must
    // still end in an ordinary error reply.
    eval(form, "hxapi.getItem('" + QString(10000, '[') + "')");
    EXPECT_EQ(reply(form, 2).toObject()["errcode"].toInt(), 1);
    // 10 MB in one request.
    const QString big = eval(form,
                             "var v='x'.repeat(10*1024*1024);var "
                             "r=hxapi.getItemSync(JSON.stringify({key:'',val:v}));"
                             "JSON.parse(r)._data.val.length")
                            .toString();
    // The echoed value must have its full length of 10485760 characters, so nothing was cut off on
    // the way in or back.
    EXPECT_EQ(big.toInt(), 10 * 1024 * 1024);
}

TEST_F(Bridge, BurstRepliesArriveOnceAndInOrder) {
    auto* form = open(dashboard.url("/kavrin/"));
    constexpr int kCalls = 2000;
    eval(form,
         QStringLiteral("for(var i=0;i<%1;i++){hxapi.existItem(JSON.stringify({key:'k',n:i}));}1")
             .arg(kCalls));
    // Waiting for at least 2000 lets a surplus reply through to the exact count below, which
    // follows a short pause for stragglers.
    ASSERT_TRUE(waitFor([&] { return replyCount(form) >= kCalls; }, 120000));
    test::spin(200);
    EXPECT_EQ(replyCount(form), kCalls);
    EXPECT_TRUE(eval(form, "window.replies.every(function(r,i){return r._data.n===i;})").toBool());
}

TEST_F(Bridge, PagesThatLeaveOrLackTheCallbackDoNotBreakAnything) {
    auto* form = open(dashboard.url("/kavrin/"));
    eval(form, "hxapi.getHXDeviceId(); location.href='/plain'; 1");
    test::spin(1500);
    // The page left right after its call. No call may stay pending in the dispatcher for a
    // document that is gone.
    EXPECT_EQ(bridge().dispatcher().pending(), 0u);
    // A second window shows that the bridge still answers; its replies are counted from 0 again,
    // since each page collects its own.
    auto* again = open(dashboard.url("/kavrin/"));
    eval(again, "hxapi.MD5('abc')");
    EXPECT_TRUE(reply(again, 0).isString());
    (void)form;
}

}  // namespace
}  // namespace kavrin
