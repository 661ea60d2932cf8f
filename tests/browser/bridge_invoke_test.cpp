// `hxapi.invoke`: promises settled by the reply of exactly their call, next to the callback style,
// in every frame, under load, and against pages that forge replies or replace built-ins.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "bridge_fixture.h"
#include "browser/bridge/bridge_dispatcher.h"
#include "core/store/item_store.h"
#include "core/system/system_info.h"
#include "support/files.h"

namespace kavrin {
namespace {

using test::kCollectorScript;
using test::waitFor;

// MD5 of "abc" in upper-case hex. The comparisons with it are case-sensitive, so a lower-case
// digest would fail them.
const QString kAbcDigest = QStringLiteral("900150983CD24FB0D6963F7D28E17F72");

// Settles `promises` (a script expression giving an object of promises) into window.settled: for
// each name {ok, value} or {ok:false, error, message, errcode, errmsg, data}. `stringify` is the
// page's JSON.stringify of choice.
QString settleAll(const QString& promises, const QString& stringify = "JSON.stringify") {
    // The handlers run only after the loop has counted every name into `left`, so the last one to
    // finish brings it to zero and publishes the result. The script itself returns the number of
    // names at once. An empty object would leave `window.settled` null for good. Fields that are
    // undefined vanish in `stringify`, which lets tests check that `errcode` is absent. Both
    // arguments go in with one `arg` call, so a percent sign inside `promises` is not replaced
    // again.
    return QStringLiteral(
               "(function(all){window.settled=null;var out={},left=0,names=Object.keys(all);"
               "function done(){if(--left===0)window.settled=%2(out);}"
               "names.forEach(function(n){left++;all[n].then(function(v){out[n]={ok:true,value:v};"
               "done();},function(e){out[n]={ok:false,error:e instanceof Error,message:e.message,"
               "errcode:e.errcode,errmsg:e.errmsg,data:e.data};done();});});"
               "return names.length;})(%1)")
        .arg(promises, stringify);
}

// Adds a store key of its own for each test and the means to read settled promises from C++.
// Scripts start calls with `hxapi.invoke`, `settled` waits for all of them, and `replyCount` shows
// whether anything went to the page's callback instead.
class Invoke : public test::BridgeFixture {
protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        // The new GUID keeps tests apart in the store: a key counts as missing until the test
        // itself sets it, which several failure checks rely on.
        m_key = "invoke-" + newGuidText();
        // The third frame is sandboxed, but `allow-same-origin` keeps it in the dashboard's
        // origin, so the main page's script can still reach its `hxapi`.
        dashboard.page("/frames", "<html><head>" + kCollectorScript +
                                      "</head><body><iframe src='/frame'></iframe>"
                                      "<iframe src='/frame'></iframe>"
                                      "<iframe sandbox='allow-scripts allow-same-origin' "
                                      "src='/frame'></iframe></body></html>");
    }
    void TearDown() override {
        // The second key is the one written by the `setItem` case. Many tests never store either
        // key, so an exception from `remove` is swallowed: it must not keep the other key or the
        // windows from being cleaned up.
        for (const std::string& key : {m_key, m_key + "-set"}) {
            try {
                api().store().remove(key);
            } catch (...) {
            }
        }
        BridgeFixture::TearDown();
    }

    // Runs settleAll in the page and returns what every promise settled with.
    static QJsonObject settled(BrowserWindow* form, const QString& promises,
                               const QString& stringify = "JSON.stringify") {
        // The script's result is the number of promises. Zero means that the object was empty or
        // the script threw, and then the wait below could not end well.
        EXPECT_GT(eval(form, settleAll(promises, stringify)).toInt(), 0);
        // `settleAll` resets `window.settled` to null first, so a second call on the same page
        // can't read the result of the one before.
        EXPECT_TRUE(waitFor([&] { return !eval(form, "window.settled===null").toBool(); }, 60000));
        return QJsonDocument::fromJson(eval(form, "window.settled").toString().toUtf8()).object();
    }

    // The text comes with its quotes, so scripts insert it bare, as in {key:%1}.
    QString keyLiteral(const std::string& suffix = "") const {
        return literal(QString::fromStdString(m_key + suffix));
    }

    std::string m_key;
};

// Starts all cases from a single script, so their replies are under way together, and then checks
// each value by its name. Envelopes arrive as objects, while digests and plain results arrive as
// strings.
TEST_F(Invoke, EveryReplyShapeResolvesAsTheCallbackWouldGetIt) {
    auto* form = open(dashboard.url("/kavrin/"));
    // A value with every character that quoting or line ends could spoil on its way.
    const QString value = QString::fromUtf8("x'\"\\\u2028\u2029\x01\x7f</script>]}澄衡😀");
    eval(form, QStringLiteral("hxapi.setItemSync(JSON.stringify({key:%1,val:%2}))")
                   .arg(keyLiteral(), literal(value)));
    using Check = std::function<void(const QJsonValue&)>;
    // `name` is both the function to call and the property its promise is kept under, so it must
    // be unique in the table. `data` is pasted into the script as it stands, so a text needs its
    // own quotes, as 'abc' has.
    struct Case {
        const char* name;
        QString data;  // script of the request; empty for none
        Check check;
    };
    const QString item = QStringLiteral("{key:%1}").arg(keyLiteral());
    const auto envelope = [](const QJsonValue& v) { return v.toObject(); };
    // `setItem` writes to the "-set" key because the read cases run in the same script and expect
    // the value stored above to be unchanged.
    const Case cases[] = {
        {"setItem", QStringLiteral("{key:%1,val:'y'}").arg(keyLiteral("-set")),
         [&](const QJsonValue& v) {
             // The default of -1 tells a missing `errcode` from a real 0, which `toInt()` alone
             // would not.
             EXPECT_EQ(envelope(v)["errcode"].toInt(-1), 0);
             EXPECT_EQ(envelope(v)["_data"].toObject()["val"].toString(), "y");
         }},
        {"getItem", item,
         [&](const QJsonValue& v) {
             // Reading an item gives the stored text with a line end added, so the expected value
             // is longer by "\r\n" than what was set.
             EXPECT_EQ(envelope(v)["content"].toString(), value + "\r\n");
         }},
        {"existItem", item,
         [&](const QJsonValue& v) { EXPECT_TRUE(envelope(v)["content"].toBool()); }},
        {"getItemSync", item,
         [&](const QJsonValue& v) {
             EXPECT_EQ(envelope(v)["content"].toString(), value + "\r\n");
         }},
        {"existItemSync", item,
         [&](const QJsonValue& v) { EXPECT_TRUE(envelope(v)["content"].toBool()); }},
        {"MD5", "'abc'", [](const QJsonValue& v) { EXPECT_EQ(v, QJsonValue(kAbcDigest)); }},
        {"MD5Sync", "'abc'", [](const QJsonValue& v) { EXPECT_EQ(v, QJsonValue(kAbcDigest)); }},
        {"fileCache", "{}", [](const QJsonValue& v) { EXPECT_EQ(v, QJsonValue(QString())); }},
        {"localFileIsExistsSync", "{}",
         [](const QJsonValue& v) { EXPECT_EQ(v, QJsonValue(QString())); }},
        {"test", "", [](const QJsonValue& v) { EXPECT_EQ(v, QJsonValue(QStringLiteral("222"))); }},
        {"sayHelloword", "",
         [&](const QJsonValue& v) {
             EXPECT_EQ(envelope(v)["value"].toString(), QStringLiteral("你好，林一禾，Abc, 123"));
             EXPECT_FALSE(envelope(v).contains("errcode"));
         }},
        {"getHXDeviceId", "",
         [](const QJsonValue& v) {
             EXPECT_TRUE(v.isString());
             EXPECT_EQ(v.toString().size(), 32);
         }},
        {"getHXDeviceInfo", "",
         [&](const QJsonValue& v) {
             EXPECT_EQ(envelope(v)["appName"].toString(), QStringLiteral("车间看图"));
             EXPECT_FALSE(envelope(v).contains("errcode"));
         }},
    };
    QString promises = "{";
    for (const Case& c : cases) {
        // The `MD5` case becomes MD5:hxapi.invoke('MD5','abc'), and a case without data gets no
        // second argument at all. JavaScript allows the comma left after the last property.
        promises += QStringLiteral("%1:hxapi.invoke('%1'%2),")
                        .arg(QString::fromLatin1(c.name), c.data.isEmpty() ? "" : "," + c.data);
    }
    const QJsonObject got = settled(form, promises + "}");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject outcome = got[c.name].toObject();
        // Stops here on a rejection and prints its message, since a rejected promise has no value
        // to check.
        ASSERT_TRUE(outcome["ok"].toBool()) << outcome["message"].toString().toStdString();
        c.check(outcome["value"]);
    }
    // None of them reached the page's callback.
    test::spin(300);
    // The pause before this gives a stray reply time to arrive; counting at once could miss it.
    EXPECT_EQ(replyCount(form), 0);
}

// Covers two kinds of rejection. A request the bridge carried out but that failed brings its
// envelope's `errcode`, `errmsg` and data along. A name that `invoke` does not accept gives an
// Error with a message alone. This test never stores the key, so both requests for it fail.
TEST_F(Invoke, FailuresRejectWithTheEnvelopeAndUnknownNamesAtOnce) {
    auto* form = open(dashboard.url("/kavrin/"));
    const QJsonObject got = settled(
        form,
        QStringLiteral("{forwarded:hxapi.invoke('getItem',{key:%1}),"
                       "synchronous:hxapi.invoke('rmItemSync',JSON.stringify({key:%1})),"
                       "unknown:hxapi.invoke('noSuchCall',{}),own:hxapi.invoke('invoke'),"
                       "internal:hxapi.invoke('.batch','[]'),inherited:hxapi.invoke('toString'),"
                       "number:hxapi.invoke(42)}")
            .arg(keyLiteral()));
    for (const char* name : {"forwarded", "synchronous"}) {
        SCOPED_TRACE(name);
        const QJsonObject e = got[name].toObject();
        // The default of true makes a missing entry fail the check instead of passing for a
        // rejection.
        EXPECT_FALSE(e["ok"].toBool(true));
        EXPECT_TRUE(e["error"].toBool());
        EXPECT_EQ(e["message"].toString(), QStringLiteral("键值未设置！"));
        EXPECT_EQ(e["errmsg"].toString(), QStringLiteral("键值未设置！"));
        EXPECT_EQ(e["errcode"].toInt(), 1);
        // One request was passed as an object and the other as JSON text, and both must come back
        // with the key that was asked for.
        EXPECT_EQ(e["data"].toObject()["key"].toString(), QString::fromStdString(m_key));
    }
    // Besides a name that does not exist, these are `invoke` itself, the bridge's own `.batch`, a
    // name every object inherits, and a value that is not a string. The inherited one would slip
    // through a lookup that followed the prototype chain.
    for (const char* name : {"unknown", "own", "internal", "inherited", "number"}) {
        SCOPED_TRACE(name);
        const QJsonObject e = got[name].toObject();
        EXPECT_FALSE(e["ok"].toBool(true));
        EXPECT_TRUE(e["error"].toBool());
        EXPECT_TRUE(e["message"].toString().startsWith(QStringLiteral("hxapi 没有名为“")));
        EXPECT_FALSE(e.contains("errcode"));
    }
    EXPECT_TRUE(got["unknown"].toObject()["message"].toString().contains("noSuchCall"));
    // An unknown name is rejected before anything else the script queued.
    eval(form,
         "window.atOnce=null;var r;hxapi.invoke('nope').catch(function(e){r=e;});"
         "queueMicrotask(function(){window.atOnce=r instanceof Error;});1");
    // Microtasks run in the order they were queued. The `catch` handler is queued ahead of the
    // check only if the promise was already rejected when it was attached; otherwise `r` is still
    // undefined and `atOnce` is false.
    EXPECT_TRUE(eval(form, "window.atOnce").toBool());
    test::spin(300);
    EXPECT_EQ(replyCount(form), 0);
}

// Keeps a dashboard window open beside the foreign one, so that a reply going astray would show in
// either page's collector.
TEST_F(Invoke, DocumentsOfOtherOriginsHaveNoInvoke) {
    auto* form = open(dashboard.url("/kavrin/"));
    auto* stranger = open(foreign.url("/foreign"));
    EXPECT_EQ(eval(stranger, "typeof hxapi").toString(), QStringLiteral("undefined"));
    // A batch made by hand, as the page script would send one, settles nothing anywhere.
    eval(stranger,
         QStringLiteral("prompt('\\u0001hxapi\\u0001.batch\\u0001k\\u0001t',JSON.stringify("
                        "['k',['setItem',JSON.stringify({key:%1,val:'pwned'}),1]]));1")
             .arg(keyLiteral()));
    test::spin(300);
    // Asks the store directly, because a call that took effect without any reply would leave no
    // trace in the pages.
    EXPECT_FALSE(api().store().exists(m_key));
    EXPECT_EQ(replyCount(form), 0);
    EXPECT_EQ(replyCount(stranger), 0);
}

// Four kinds of call take turns by i%4: legacy `existItem`, promised `existItem`, legacy `MD5`,
// promised `MD5`. Of 1200 calls, 600 reply through the callback and 600 through promises. Each
// reply can be traced to its call, either by the `n` its envelope carries back in `_data` or by
// the digest of 'm' and the number.
TEST_F(Invoke, MixedBurstSendsEveryReplyToItsOwnPlaceInCallOrder) {
    auto* form = open(dashboard.url("/kavrin/"));
    constexpr int kCalls = 1200;
    eval(form, QStringLiteral("window.got={};window.order=[];"
                              "function keep(i){return function(r){got[i]=r;order.push(i);};}"
                              "for(var i=0;i<%1;i++){switch(i%4){"
                              "case 0:hxapi.existItem(JSON.stringify({key:'',n:i}));break;"
                              "case 1:hxapi.invoke('existItem',{key:'',n:i}).then(keep(i));break;"
                              "case 2:hxapi.MD5('m'+i);break;"
                              "case 3:hxapi.invoke('MD5','m'+i).then(keep(i));break;}}1")
                   .arg(kCalls));
    ASSERT_TRUE(waitFor(
        [&] {
            // Both styles must be complete before the order is checked, since `every` would pass
            // on a shorter list.
            return replyCount(form) >= kCalls / 2 &&
                   eval(form, "window.order.length").toInt() >= kCalls / 2;
        },
        120000));
    test::spin(300);
    // The wait above accepts more replies than expected, so the exact count is checked after a
    // pause. For the order checks below, take j=3: the callback's reply must belong to call
    // 1*4+2=6, and the promise settled at that place to call 7.
    EXPECT_EQ(replyCount(form), kCalls / 2);
    // The callback got the legacy calls' replies in order: envelope, digest, envelope, ...
    EXPECT_TRUE(eval(form,
                     "replies.every(function(r,j){var i=(j>>1)*4+(j&1)*2;"
                     "return j&1?r===hxapi.MD5Sync('m'+i):r._data.n===i;})")
                    .toBool());
    // Each promise got its own call's reply, settled in call order.
    EXPECT_TRUE(eval(form,
                     "order.every(function(i,j){var k=(j>>1)*4+(j&1)*2+1;return i===k&&"
                     "(i%4===1?got[i]._data.n===i:got[i]===hxapi.MD5Sync('m'+i));})")
                    .toBool());
}

// Starts a quick call and then one whose download is held open, and expects the first to settle
// while the second is still waiting. Replies held back until a whole batch was finished would fail
// this.
TEST_F(Invoke, AReplyDoesNotWaitForASlowerCallBehindIt) {
    // A download that the dashboard's server holds until the test lets it go, then refuses.
    struct Hold {
        std::mutex mutex;
        std::condition_variable changed;
        // Read and written under `mutex`, as the server's handler waits for it while the test sets
        // it.
        bool released = false;
    };
    // Shared between the handler and the test, because the route stays registered on `dashboard`
    // after this function's locals are gone.
    const auto hold = std::make_shared<Hold>();
    dashboard.routes().Get("/held", [hold](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(hold->mutex);
        // The limit frees the handler even if the test never gets as far as `release`.
        hold->changed.wait_for(lock, std::chrono::seconds(60), [&] { return hold->released; });
        res.status = 404;
    });
    // Sets the flag while holding the lock, so the change can't fall between the handler's look at
    // `released` and its going to sleep.
    const auto release = [hold] {
        std::lock_guard lock(hold->mutex);
        hold->released = true;
        hold->changed.notify_all();
    };
    auto* form = open(dashboard.url("/kavrin/"));
    eval(form, QStringLiteral("window.digest=null;window.opened=null;"
                              "hxapi.invoke('MD5','abc').then(function(r){digest=r;});"
                              "hxapi.invoke('openFile',{localfile:%1,docname:'held.txt'})"
                              ".catch(function(e){opened=e.errcode;});1")
                   .arg(literal(QString::fromStdString(dashboard.url("/held")))));
    const bool early =
        waitFor([&] { return eval(form, "window.digest").toString() == kAbcDigest; });
    // Both observations are stored before the download is let go, and checked afterwards. Once it
    // is released, `opened` may change at any moment.
    const bool stillHeld = eval(form, "window.opened===null").toBool();
    release();
    EXPECT_TRUE(early);
    EXPECT_TRUE(stillHeld);
    // The refusal reaches the page as a rejection with `errcode` 1. Until then `opened` is null,
    // which reads as 0.
    EXPECT_TRUE(waitFor([&] { return eval(form, "window.opened").toInt() == 1; }, 60000));
}

// Gives each call its own number and compares it with the one in the reply. The inner function is
// needed because `var i` is shared by the whole loop, so without it each handler would see the
// final 10000.
TEST_F(Invoke, TenThousandConcurrentCallsSettleOnceEach) {
    auto* form = open(dashboard.url("/kavrin/"));
    constexpr int kCalls = 10000;
    eval(form, QStringLiteral("window.counts=new Array(%1).fill(0);window.wrong=0;window.done=0;"
                              "for(var i=0;i<%1;i++){(function(i){hxapi.invoke('existItem',"
                              "{key:'',n:i}).then(function(r){if(r._data.n!==i||r.content!==false)"
                              "wrong++;counts[i]++;done++;},function(){wrong++;counts[i]++;done++;"
                              "});})(i);}1")
                   .arg(kCalls));
    ASSERT_TRUE(waitFor([&] { return eval(form, "window.done").toInt() >= kCalls; }, 300000));
    test::spin(300);
    EXPECT_EQ(eval(form, "window.done").toInt(), kCalls);
    EXPECT_EQ(eval(form, "window.wrong").toInt(), 0);
    // A total of 10000 could also come from one call counted twice and another not at all, so each
    // counter must be exactly 1.
    EXPECT_TRUE(eval(form, "counts.every(function(c){return c===1;})").toBool());
    EXPECT_EQ(replyCount(form), 0);
}

TEST_F(Invoke, FramesOfOneWindowCallAtOnce) {
    auto* form = open(dashboard.url("/frames"));
    // The script below uses all three frames at once, so it has to wait until the last of them has
    // its `hxapi`.
    ASSERT_TRUE(waitFor([&] { return eval(form, "!!(frames[2]&&frames[2].hxapi)").toBool(); }));
    // Three frames from the page, one made by script, and the main frame, all in one script.
    constexpr int kCalls = 300;
    // The fifth window belongs to a frame that the script has only just added, so `hxapi` must be
    // there without a page load. Each reply is checked twice: `f` shows that it came to the frame
    // that asked, and `n` must equal the number of replies that frame already has. The first must
    // be call 0 and the next call 1.
    eval(form,
         QStringLiteral("var b=document.createElement('iframe');document.body.appendChild(b);"
                        "var wins=[window,frames[0],frames[1],frames[2],b.contentWindow];"
                        "window.frameGot=wins.map(function(){return [];});"
                        "for(var i=0;i<%1;i++){wins.forEach(function(w,f){"
                        "w.hxapi.invoke('existItem',{key:'',f:f,n:i}).then(function(r){"
                        "frameGot[f].push(r._data.f===f&&r._data.n===frameGot[f].length);});});}1")
             .arg(kCalls));
    // Five windows with 300 calls each make 1500 replies, and `length` counts the wrong ones too,
    // so the contents are checked separately below.
    ASSERT_TRUE(waitFor(
        [&] {
            return eval(form, QStringLiteral("frameGot.every(function(g){return g.length===%1;})")
                                  .arg(kCalls))
                .toBool();
        },
        120000));
    EXPECT_TRUE(eval(form, "frameGot.every(function(g){return g.every(Boolean);})").toBool());
    EXPECT_EQ(replyCount(form), 0);
}

// `victim` records each way the watched call settles. The script's answer has four parts: the
// number of hidden functions found, whether the page could register a key, whether it could
// register the same key again, and how many functions other than its own the guesses turned up.
TEST_F(Invoke, ForgedAndReplayedIdsSettleNoOneElsesCall) {
    auto* form = open(dashboard.url("/kavrin/"));
    // The victim's call waits for its reply while the rest of the script attacks: through every
    // function the page can find on its window, with guessed frame keys and call numbers, each
    // sent three times; by taking over a key; and through the page's callback and a legacy call.
    const QString attack =
        eval(form,
             "window.victim=[];hxapi.invoke('MD5','abc').then("
             "function(v){victim.push('resolved:'+v);},function(e){victim.push('rejected');});"
             "(function(){var found=0,hidden=Object.getOwnPropertyNames(window).filter("
             "function(n){return n.charCodeAt(0)===1&&typeof window[n]==='function';});"
             "var digits='ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';"
             "var guesses=[];for(var i=0;i<2000;i++){guesses.push(String(i),'A'.repeat(20)+i,"
             "digits.substr(i%43,21),'forged');}"
             "var mine=function(){};var own=hidden.map(function(n){try{return "
             "window[n]('mykey',mine);}"
             "catch(e){return null;}}).indexOf(true)>=0;"
             "var again=hidden.map(function(n){try{return window[n]('mykey',function(){});}"
             "catch(e){return null;}}).indexOf(true)>=0;"
             "function strike(){hidden.forEach(function(n){guesses.forEach(function(g){"
             "try{var f=window[n](g);if(typeof f==='function'&&f!==mine){found++;"
             "for(var k=1;k<5;k++){f(k,'forged:'+g);}}}catch(e){}"
             "try{window[n](g,null);window[n](g,'forged:'+g);}catch(e){}});});}"
             "strike();strike();queueMicrotask(strike);setTimeout(strike);"
             "$hxapi.currCallBack({_data:{n:1},errcode:0});"
             "$hxapi.currCallBack('900150983CD24FB0D6963F7D28E17F72');"
             "hxapi.getItem(JSON.stringify({key:'',n:1}));"
             "return [hidden.length,own,again,found].join(' ');})()")
            .toString();
    // A page may register a key of its own, but not take one over, and finds no other.
    EXPECT_EQ(attack, QStringLiteral("3 true false 0"));
    ASSERT_TRUE(waitFor([&] { return eval(form, "victim.length").toInt() > 0; }));
    test::spin(300);
    // Joining the whole list checks two things at once: the call resolved with the true digest,
    // and nothing settled it a second time.
    EXPECT_EQ(eval(form, "victim.join()").toString(), "resolved:" + kAbcDigest);

    // Numbers and keys are the page's to choose on the bridge's own roads: malformed ones are
    // dropped, and none becomes script.
    const int status =
        eval(form,
             "var token=Object.getOwnPropertyNames(window).filter(function(n){"
             "return n.charCodeAt(0)===1&&n.length===39;})[0].slice(7);"
             "function send(call){var x=new XMLHttpRequest();x.open('GET',"
             "'hxbridge://call/'+token+'/k/t?'+encodeURIComponent(JSON.stringify(call)),"
             "false);x.send();return x.status;}"
             "send(['MD5','abc',1,\"'],window.injected=1;//\\u2028</script>\"])+"
             "send(['MD5','abc','1);window.injected=1;(','AAAA'])+"
             "send(['MD5','abc',1,'AAAA'])")
            .toInt();
    // Each of the three requests is answered with 200, which makes 600, so the status does not
    // tell whether a reply was dropped. That shows only in the checks after the pause. The
    // requests are synchronous, so their status is known when the script ends.
    EXPECT_EQ(status, 600);
    test::spin(500);
    // Two of the calls carry text that would set this variable if it were ever run as script, one
    // in place of the reply key and one in place of the call number.
    EXPECT_TRUE(eval(form, "window.injected===undefined").toBool());
    EXPECT_EQ(eval(form, "victim.join()").toString(), "resolved:" + kAbcDigest);
}

// The page swaps out the built-ins in its head, before the test makes any call, so `invoke` has to
// manage without whatever the page has put in their place.
TEST_F(Invoke, PagesThatReplacePromiseOrJsonStillGetTheirReplies) {
    // The genuine `stringify` and `Error` are put aside before they are replaced. `settleAll`
    // needs the first to write its result, and the replaced `defineProperty` throws the second.
    dashboard.page("/replaced",
                   "<html><head>" + kCollectorScript +
                       "<script>window.keep=JSON.stringify;window.KeptError=Error;"
                       "window.Promise=function(){throw new Error('no promises here');};"
                       "window.JSON={stringify:function(){return '[]';},parse:function(){"
                       "throw new Error('no JSON here');}};window.Error=function(){};"
                       "Object.defineProperty=function(){throw new KeptError('no');};"
                       "Object.create=function(){return {};};"
                       "crypto.getRandomValues=function(a){return a;};"
                       "Object.prototype.get=function(){};</script></head><body></body></html>");
    auto* form = open(dashboard.url("/replaced"));
    // The request is written out as JSON text here, because `JSON.stringify` on this page gives
    // '[]' for anything. The key needs no escaping, being plain text and a GUID.
    eval(form, QStringLiteral("hxapi.setItemSync(%1)")
                   .arg(literal(QStringLiteral("{\"key\":\"%1\",\"val\":\"x\"}")
                                    .arg(QString::fromStdString(m_key)))));
    const QJsonObject got = settled(
        form,
        QStringLiteral("{forwarded:hxapi.invoke('getItem',{key:%1}),"
                       "synchronous:hxapi.invoke('getItemSync',{key:%1}),"
                       "text:hxapi.invoke('MD5','abc'),missing:hxapi.invoke('getItem',{key:''})}")
            .arg(keyLiteral()),
        "keep");
    EXPECT_EQ(got["forwarded"].toObject()["value"].toObject()["content"].toString(), "x\r\n");
    EXPECT_EQ(got["synchronous"].toObject()["value"].toObject()["content"].toString(), "x\r\n");
    EXPECT_EQ(got["text"].toObject()["value"], QJsonValue(kAbcDigest));
    const QJsonObject missing = got["missing"].toObject();
    EXPECT_EQ(missing["errcode"].toInt(), 1);
    EXPECT_EQ(missing["message"].toString(), QStringLiteral("键值未设置！"));
    // `instanceof Promise` would compare with the page's own replacement, so the check goes by the
    // tag of the object itself.
    EXPECT_EQ(eval(form, "Object.prototype.toString.call(hxapi.invoke('test'))").toString(),
              QStringLiteral("[object Promise]"));
    EXPECT_EQ(replyCount(form), 0);
}

// Queues 500 calls and leaves the page in the same script, so replies are still due when its
// document goes away.
TEST_F(Invoke, CallsOfAPageThatGoesAwayAreForgotten) {
    auto* form = open(dashboard.url("/kavrin/"));
    eval(form,
         "window.old=1;for(var i=0;i<500;i++){hxapi.invoke('existItem',{key:'',n:i});}"
         "location.href='/kavrin/?again';1");
    // `old` was set on the first document's window, so its absence, together with the new address
    // and a complete load, shows that the scripts now run in the new document.
    ASSERT_TRUE(waitFor([&] {
        return eval(form,
                    "location.search==='?again'&&document.readyState==='complete'&&"
                    "!window.old")
            .toBool();
    }));
    // The dispatcher must let go of the calls even though their page can no longer take a reply;
    // otherwise each page left early would add to `pending`.
    EXPECT_TRUE(waitFor([&] { return bridge().dispatcher().pending() == 0; }, 30000));
    test::spin(500);
    // The new document got none of the old one's replies, and works as usual.
    EXPECT_EQ(replyCount(form), 0);
    // A fresh call on the new document shows that dropping the old calls did not stop the bridge
    // for this window.
    const QJsonObject got = settled(form, "{again:hxapi.invoke('MD5','abc')}");
    EXPECT_EQ(got["again"].toObject()["value"], QJsonValue(kAbcDigest));
}

TEST_F(Invoke, TheExamplePageScriptRuns) {
    const std::string example =
        test::readBytes(std::string(KAVRIN_DASHBOARD_DIR) + "/examples/invoke_example.js");
    // An empty text would be served as a script that does nothing, and the test would then fail
    // only after a long wait for its result.
    ASSERT_FALSE(example.empty());
    dashboard.routes().Get("/invoke_example.js",
                           [example](const httplib::Request&, httplib::Response& res) {
                               res.set_content(example, "text/javascript; charset=utf-8");
                           });
    dashboard.page("/example", "<html><head>" + kCollectorScript +
                                   "</head><body><script src='/invoke_example.js'></script>"
                                   "</body></html>");
    auto* form = open(dashboard.url("/example"));
    QString lines;
    ASSERT_TRUE(waitFor([&] {
        // The example leaves its results as a JSON array in a data attribute of the root element.
        // The attribute is missing until then, and the empty text keeps the wait going.
        lines = eval(form, "document.documentElement.dataset.invokeExample||''").toString();
        return !lines.isEmpty();
    }));
    const QJsonArray got = QJsonDocument::fromJson(lines.toUtf8()).array();
    // Arrays compare in order, so the example must report its steps in this sequence. The last
    // line is the rejection for the removed item, with its `errcode` and message.
    const QJsonArray expected = {
        "setItem 0",           QStringLiteral("getItem \"澄衡 · 示例\\r\\n\""),
        "MD5 " + kAbcDigest,   QStringLiteral("sayHelloword 你好，林一禾，Abc, 123"),
        "existItem true true", QStringLiteral("getItem after rmItem 1 键值未设置！")};
    EXPECT_EQ(got, expected) << lines.toStdString();
}

// The bundled dashboard's files as its server serves them, below /board/, with the page's button
// for `unplaced` left out.
void serveBundledDashboard(test::TestServer& server, const std::string& unplaced = "") {
    const std::pair<const char*, const char*> files[] = {
        {"index.html", "text/html; charset=utf-8"},
        {"dashboard.js", "text/javascript; charset=utf-8"},
        {"dashboard.css", "text/css; charset=utf-8"}};
    for (const auto& [file, type] : files) {
        std::string body = test::readBytes(std::string(KAVRIN_DASHBOARD_DIR) + "/web/" + file);
        // The index answers for the directory itself, and the other two files lie under it by
        // name.
        const std::string path =
            file == std::string("index.html") ? "/board/" : "/board/" + std::string(file);
        if (!unplaced.empty() && path == "/board/") {
            // Finds the attribute, goes back to the start of its button and erases through the
            // closing tag, whose length is the 9. With a start of 100 and the closing tag at 150,
            // 59 characters go. The name must therefore occur in a button of the index page.
            const std::size_t at = body.find("data-fn=\"" + unplaced + "\"");
            const std::size_t start = body.rfind("<button", at);
            body.erase(start, body.find("</button>", at) + 9 - start);
        }
        // The handler keeps its own copy of `body`, which would otherwise be gone after this turn
        // of the loop.
        server.routes().Get(path, [body, type](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, type);
        });
    }
}

// Clicks the page's real buttons and reads the text the page shows, so the dashboard's own script
// is tested along with the bridge.
TEST_F(Invoke, TheBundledDashboardShowsEachReplyBesideItsButton) {
    serveBundledDashboard(dashboard);
    auto* form = open(dashboard.url("/board/"));
    ASSERT_TRUE(
        waitFor([&] { return eval(form, "!!document.querySelector('button.invoke')").toBool(); }));
    // Reads the place for a function's promised reply. Replies to legacy calls are looked up in
    // the log instead.
    const auto slot = [&](const char* name) {
        return eval(form, QStringLiteral("document.querySelector('output.reply[data-fn=\"%1\"]')"
                                         ".textContent")
                              .arg(QString::fromLatin1(name)))
            .toString();
    };
    eval(form,
         QStringLiteral("document.getElementById('itemKey').value=%1;"
                        "document.getElementById('md5Text').value='abc';"
                        "['MD5','getItem','existItem'].forEach(function(n){"
                        "document.querySelector('button.invoke[data-fn=\"'+n+'\"]').click();});"
                        "document.querySelector('button.fn[data-fn=\"MD5\"]').click();1")
             .arg(keyLiteral()));
    EXPECT_TRUE(waitFor([&] { return slot("MD5").contains(kAbcDigest); }));
    // The key was never stored, which the two functions treat differently: `getItem` fails and
    // shows the message, while `existItem` succeeds with a content of false.
    EXPECT_TRUE(waitFor([&] { return slot("getItem") == QStringLiteral("失败 · 键值未设置！"); }))
        << slot("getItem").toStdString();
    EXPECT_TRUE(waitFor([&] { return slot("existItem").contains("\"content\":false"); }))
        << slot("existItem").toStdString();
    // No "_mark" in an invoke request; the legacy button's reply came through the callback.
    EXPECT_FALSE(slot("existItem").contains("_mark"));
    // A list of nodes has no `some` of its own, so the array's method is borrowed. Only entries
    // marked as callback replies count, so the promised `MD5` reply can't stand in for the legacy
    // one.
    EXPECT_TRUE(waitFor([&] {
        return eval(form,
                    "Array.prototype.some.call(document.querySelectorAll('#logList li.callback'),"
                    "function(li){return li.querySelector('.fn-name').textContent==='MD5'&&"
                    "li.textContent.indexOf('900150983CD24FB0D6963F7D28E17F72')>=0;})")
            .toBool();
    }));
}

TEST_F(Invoke, TheBundledDashboardHasAButtonForEveryFunctionAndCallsEachByItsKind) {
    // The page places every function but one in its cards; that one gets a button of its own.
    serveBundledDashboard(dashboard, "sayHelloword");
    auto* form = open(dashboard.url("/board/"));
    ASSERT_TRUE(
        waitFor([&] { return eval(form, "!!document.querySelector('button.invoke')").toBool(); }));
    // The names come from the API's own table, so a function added there without a usable button
    // on the page fails here.
    for (const PageFunction& function : PageApi::pageFunctions()) {
        EXPECT_TRUE(
            eval(form, QStringLiteral("(function(b){return !!b&&!b.disabled;})("
                                      "document.querySelector('button.fn[data-fn=\"%1\"]'))")
                           .arg(QString::fromLatin1(function.name)))
                .toBool())
            << function.name;
    }
    // With its button taken out of the page, `sayHelloword` must turn up in the extra card, and
    // that card must be visible.
    EXPECT_TRUE(eval(form,
                     "!document.getElementById('moreCard').hidden&&"
                     "!!document.querySelector('#moreButtons button[data-fn=\"sayHelloword\"]')")
                    .toBool());
    // Each button's legacy call: a synchronous function's reply at once (the empty one too), a
    // forwarded function's through the callback, matched to its call.
    struct Case {
        const char* name;
        const char* kind;  // the log entry's kind
        // Text that the log entry has to contain. An empty reply is shown as a pair of quotes, so
        // it can be told from no reply.
        const char* shows;
    };
    // The log writes a space after the colon in `"content": false`, unlike the reply places beside
    // the buttons, so the two texts are not interchangeable.
    const Case cases[] = {
        {"MD5Sync", "direct", "900150983CD24FB0D6963F7D28E17F72"},
        {"localFileIsExistsSync", "direct", "\"\""},
        {"test", "direct", "222"},
        {"MD5", "callback", "900150983CD24FB0D6963F7D28E17F72"},
        {"sayHelloword", "callback", "你好，林一禾，Abc, 123"},
        {"existItem", "callback", "\"content\": false"},
    };
    eval(form, QStringLiteral("document.getElementById('itemKey').value=%1;"
                              "document.getElementById('md5Text').value='abc';1")
                   .arg(keyLiteral()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Joins the text of all log entries with this kind and function name. A reply logged under
        // the wrong kind or name is therefore not found, and the joined text stays empty until a
        // matching entry appears.
        const QString entry =
            QStringLiteral(
                "Array.prototype.filter.call(document.querySelectorAll("
                "'#logList li.%1'),function(li){return li.querySelector('.fn-name')"
                ".textContent===%2;}).map(function(li){return li.textContent;}).join()")
                .arg(QString::fromLatin1(c.kind), literal(QString::fromLatin1(c.name)));
        // Leaves out the `invoke` buttons, since this test is about the legacy calls.
        eval(form, QStringLiteral("document.querySelector('button.fn:not(.invoke)[data-fn=%1]')"
                                  ".click();1")
                       .arg(literal(QString::fromLatin1(c.name))));
        // On a timeout the whole log is printed, which shows where the reply went instead.
        EXPECT_TRUE(waitFor([&] {
            return eval(form, entry).toString().contains(QString::fromUtf8(c.shows));
        })) << eval(form, "document.getElementById('logList').textContent")
                   .toString()
                   .toStdString();
    }
    // After the last case no call may still be listed as waiting, and no reply may have been
    // logged without a call to match it.
    EXPECT_TRUE(eval(form, "document.getElementById('pendingInfo').textContent===''").toBool());
    EXPECT_TRUE(
        eval(form, "document.querySelectorAll('#logList li.unmatched').length===0").toBool());
}

}  // namespace
}  // namespace kavrin
