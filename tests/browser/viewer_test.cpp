/*
 * Drives the document viewer from the main window's page, with a local server for the documents.
 * The page calls showDocBrowser with a list and an index, and a viewer opens on that entry.
 * Choosing another line sends its entry to the page's getFileUrl, whose answer comes back through
 * afterGetFileUrl and is matched to its viewer by "_form". The fixture's resolver marks the
 * address on the way, so a page title tells a direct load from a resolved one.
 */
#include <QTableWidget>
#include <QWebEngineView>
#include <set>

#include "bridge_fixture.h"
#include "browser/appwindows/main_window.h"
#include "browser/appwindows/properties_dialog.h"
#include "browser/appwindows/viewer_window.h"
#include "core/system/command_line.h"
#include "core/settings/start_address.h"

namespace kavrin {
namespace {

using test::waitFor;

// The main window's page resolves entries by adding "resolved=1" to their address; one that
// names "slow" is answered after a second.
const std::string kResolver =
    "<script>window.asked=[];window.$hxMsgTool={getFileUrl:function(e){window.asked.push(e);"
    "var a=Object.assign({},e);a.url=e.url+(e.url.indexOf('?')<0?'?':'&')+'resolved=1';"
    "setTimeout(function(){hxapi.afterGetFileUrl(JSON.stringify(a));},"
    "e.url.indexOf('slow')>=0?1000:0);}};</script>";

class ViewerTest : public test::BridgeFixture {
protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        // The collector script goes in beside the resolver because the tests read the API's
        // replies from this page by their position.
        dashboard.page("/home", "<html><head>" + test::kCollectorScript + kResolver +
                                    "</head><body></body></html>");
        for (const char* doc : {"/doc/a", "/doc/b", "/doc/c", "/doc/slow"}) {
            dashboard.routes().Get(doc, [doc](const httplib::Request& req, httplib::Response& res) {
                // Skipping the five characters of "/doc/" leaves the name as the title: "/doc/a"
                // gives "a", and "a+" when the address carries the resolver's mark.
                res.set_content("<title>" + std::string(doc + 5) +
                                    (req.has_param("resolved") ? "+" : "") + "</title>",
                                "text/html");
            });
        }
        const CommandLine params;
        main = new MainWindow(browser(), getStartUrl(params, false, api().store()));
        main->setUrl(QString::fromStdString(dashboard.url("/home")));
        // The viewer asks the main window's page for addresses, so the window is registered before
        // any test opens a viewer.
        windows().setMainWindow(main);
        int finished = 0;
        const auto c = QObject::connect(main, &BrowserWindow::loadFinished, [&] { ++finished; });
        main->show();
        EXPECT_TRUE(waitFor([&] { return finished > 0; }));
        // The slot holds a reference to the local counter, so it must be disconnected before SetUp
        // returns; a later load would otherwise write to a variable that is gone.
        QObject::disconnect(c);
    }
    QString request(int index) const {
        QJsonArray list;
        // The order fixes the indexes the tests use: 0 is a, 1 is b, 2 is c and 3 is the slow one.
        for (const char* name : {"a", "b", "c", "slow"}) {
            QJsonObject entry{
                {"docname", QStringLiteral("%1.pdf").arg(name)},
                {"url", QString::fromStdString(dashboard.url(std::string("/doc/") + name))},
                {"code", QStringLiteral("HX-%1").arg(name)},
                {"approver", QStringLiteral("王工")}};
            list.append(entry);
        }
        return QString::fromUtf8(QJsonDocument(QJsonObject{{"index", index}, {"filelist", list}})
                                     .toJson(QJsonDocument::Compact));
    }
    std::vector<ViewerWindow*> viewers() const {
        std::vector<ViewerWindow*> result;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* v = qobject_cast<ViewerWindow*>(w)) {
                result.push_back(v);
            }
        }
        return result;
    }
    ViewerWindow* openViewer(int index) {
        const std::size_t before = viewers().size();
        eval(main, "hxapi.showDocBrowser(" + literal(request(index)) + ")");
        EXPECT_TRUE(waitFor([&] { return viewers().size() == before + 1; }));
        // Qt promises no order for its top-level widgets, so the new viewer is found as the one
        // not yet in known. It is returned once its page has finished loading and has a title.
        for (ViewerWindow* v : viewers()) {
            if (!known.count(v)) {
                known.insert(v);
                EXPECT_TRUE(waitFor([&] {
                    return v->browserExists() && !v->page()->isLoading() &&
                           !v->page()->title().isEmpty();
                }));
                return v;
            }
        }
        return nullptr;
    }
    static void choose(ViewerWindow* viewer, int line) {
        viewer->list()->showPopup();
        viewer->list()->hidePopup();  // as the toolkit does: closed first, then the line set
        viewer->list()->setCurrentIndex(line);
        // Delivers the calls queued for the list at once, so a test can look at the effect of the
        // choice as soon as this returns.
        QCoreApplication::sendPostedEvents(viewer->list(), QEvent::MetaCall);
    }
    MainWindow* main = nullptr;
    std::set<ViewerWindow*> known;
};

TEST_F(ViewerTest, OpensMaximisedOnTheRequestedEntry) {
    ViewerWindow* viewer = openViewer(2);
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(viewer->isMaximized());
    EXPECT_EQ(viewer->list()->count(), 4);
    EXPECT_EQ(viewer->list()->currentText(), QStringLiteral("c.pdf"));
    EXPECT_EQ(viewer->page()->title(), QStringLiteral("c"));  // loaded directly, not resolved
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("c"));
    EXPECT_EQ(windows().viewer(viewer->keyId()), viewer);
    EXPECT_EQ(viewer->keyId().size(), 32);
    // QRect's right() is the last pixel inside, hence the + 1. The list ends 166 pixels before the
    // window's right edge, also when maximised.
    EXPECT_EQ(viewer->list()->geometry().right() + 1, viewer->width() - 166);
    viewer->showNormal();
    ASSERT_TRUE(waitFor([&] { return viewer->size() == QSize(1010, 680); }));
    // The list starts at x = 104 and fills what is left up to that margin: 1010 - 166 - 104 = 740
    // pixels.
    EXPECT_EQ(viewer->list()->geometry(), QRect(104, 2, 1010 - 166 - 104, 20));

    viewer->showProperties();
    PropertiesDialog* props = &browser().propertiesDialog();
    // The table has a row for each known property, whether the request has it or not: row 5 stays
    // empty because the entry carries no value for it.
    ASSERT_EQ(props->table()->rowCount(), 16);
    EXPECT_EQ(props->table()->item(0, 0)->text(), QStringLiteral("文档名称"));
    EXPECT_EQ(props->table()->item(0, 1)->text(), QStringLiteral("c.pdf"));
    EXPECT_EQ(props->table()->item(2, 1)->text(), QStringLiteral("HX-c"));
    EXPECT_EQ(props->table()->item(15, 0)->text(), QStringLiteral("批准用户"));
    EXPECT_EQ(props->table()->item(15, 1)->text(), QStringLiteral("王工"));
    EXPECT_EQ(props->table()->item(5, 1)->text(), QString());
}

TEST_F(ViewerTest, SwitchingGoesThroughTheDashboardPage) {
    ViewerWindow* viewer = openViewer(2);
    choose(viewer, 0);
    // The list is locked while the answer is outstanding, so no second choice can be made before
    // the first is settled; it is enabled again once the page is there.
    EXPECT_FALSE(viewer->list()->isEnabled());
    ASSERT_TRUE(waitFor([&] { return viewer->page()->title() == QStringLiteral("a+"); }));
    EXPECT_TRUE(viewer->list()->isEnabled());
    const QJsonObject asked =
        eval(main, "JSON.stringify(window.asked[0])").toString().isEmpty()
            ? QJsonObject()
            : QJsonDocument::fromJson(
                  eval(main, "JSON.stringify(window.asked[0])").toString().toUtf8())
                  .object();
    EXPECT_EQ(asked["index"].toInt(), 0);
    // The entry sent to the page carries the viewer's key, and the page copies it into its answer.
    // That key is how the answer finds its way back.
    EXPECT_EQ(asked["_form"].toString(), viewer->keyId());
    // The resolved address is also stored in the viewer's own list, in the entry that was chosen,
    // and not just loaded.
    EXPECT_EQ(viewer->docList().data()["filelist"][0]["url"].get<std::string>().find(
                  "resolved=1") != std::string::npos,
              true);
}

TEST_F(ViewerTest, AnswersReachOnlyTheirViewer) {
    ViewerWindow* first = openViewer(2);
    ViewerWindow* second = openViewer(1);
    ASSERT_NE(first, second);
    // Both choices are made before either answer is waited for, so two requests are under way
    // together and each viewer must end on its own document.
    choose(first, 0);
    choose(second, 2);
    ASSERT_TRUE(waitFor([&] {
        return first->page()->title() == QStringLiteral("a+") &&
               second->page()->title() == QStringLiteral("c+");
    }));
    // A second viewer's properties button refills the same dialog.
    first->showProperties();
    PropertiesDialog* dialog = &browser().propertiesDialog();
    second->showProperties();
    EXPECT_EQ(&browser().propertiesDialog(), dialog);
    // The dialog now shows the second viewer's present entry, c.pdf after the switch from b, and
    // no longer the first viewer's a.pdf.
    EXPECT_EQ(dialog->table()->item(0, 1)->text(), QStringLiteral("c.pdf"));
}

TEST_F(ViewerTest, ALateAnswerForAClosedViewerChangesNothing) {
    ViewerWindow* viewer = openViewer(2);
    const QString key = viewer->keyId();
    choose(viewer, 3);  // answered after a second
    // The viewer is destroyed within the second that the page takes to answer, so the key in that
    // answer no longer belongs to a window.
    QPointer<ViewerWindow> guard(viewer);
    viewer->close();
    ASSERT_TRUE(waitFor([&] { return guard.isNull(); }));
    EXPECT_EQ(windows().viewer(key), nullptr);
    // Waits past the resolver's 1000 ms, so the late answer has come in before the last check.
    test::spin(1500);
    EXPECT_TRUE(viewers().empty());
}

TEST_F(ViewerTest, BadRequestsOpenNothingAndSayWhy) {
    // An index outside the list is refused with errcode 1 and a message.
    eval(main, "hxapi.showDocBrowser('{\"index\":5,\"filelist\":[]}')");
    const QJsonObject refused = reply(main, 0).toObject();
    EXPECT_EQ(refused["errcode"].toInt(), 1);
    EXPECT_FALSE(refused["errmsg"].toString().isEmpty());
    eval(main, "hxapi.showDocBrowser('not json')");
    // Text that is not JSON is answered with errcode 0, and one viewer opens with an empty list.
    EXPECT_EQ(reply(main, 1).toObject()["errcode"].toInt(), 0);
    ASSERT_TRUE(waitFor([&] { return viewers().size() == 1; }));
    EXPECT_EQ(viewers()[0]->list()->count(), 0);
}

// Valid JSON that is not an object carries no "_form": it reaches no viewer and still succeeds;
// only text that is not JSON fails.
TEST_F(ViewerTest, AnswersThatAreNotObjectsSucceedAndChangeNothing) {
    ViewerWindow* viewer = openViewer(2);
    const QString title = viewer->page()->title();
    const struct {
        const char* text;
        int errcode;
    } cases[] = {{"[]", 0},      {"1", 0}, {"null", 0}, {"\"x\"", 0}, {"[{\"_form\":1}]", 0},
                 {"not json", 1}};
    // Each call adds one reply, so counting on from the present number picks the answer that
    // belongs to the case.
    int at = replyCount(main);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        eval(main, "hxapi.afterGetFileUrl(" + literal(QString::fromUtf8(c.text)) + ")");
        const QJsonObject answer = reply(main, at++).toObject();
        // The default of -1 keeps a reply without an errcode from passing as a success.
        EXPECT_EQ(answer["errcode"].toInt(-1), c.errcode);
        EXPECT_EQ(answer.contains("errmsg"), c.errcode != 0);
    }
    // Leaves time for a wrongly delivered answer to load something before the title and the number
    // of viewers are compared.
    test::spin(300);
    EXPECT_EQ(viewer->page()->title(), title);
    EXPECT_EQ(viewers().size(), 1u);
}

}  // namespace
}  // namespace kavrin
