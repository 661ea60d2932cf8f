/*
 * Runs ConversionWindow against a fake window that writes each request into a journal, so
 * comparing journals checks the order of steps as well as their presence. The fake's `behaviour`
 * decides how loads and saves end, post() queues an action to run while a conversion is waiting,
 * and drain() runs what is still pending afterwards. One window and one control serve two uses,
 * converting a document to a file and showing one inside a client's window, and several tests
 * cover the passage from one to the other.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "converter/logic/conversion_window.h"
#include "converter/tests/fake_viewer.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace mirvox {
namespace {

namespace fs = std::filesystem;
using test::FakeWindow;
using test::Journal;
using Outcome = FakeWindow::Outcome;

// The entries of `journal` from index `from` on.
Journal since(const Journal& journal, std::size_t from) {
    // Tests take `from` as the journal's size before a step, so a step that records nothing gives
    // an empty result.
    return Journal(journal.begin() + static_cast<std::ptrdiff_t>(from), journal.end());
}

Journal withPrefix(const Journal& journal, const std::string& prefix) {
    Journal found;
    std::copy_if(journal.begin(), journal.end(), std::back_inserter(found),
                 [&prefix](const std::string& entry) { return entry.rfind(prefix, 0) == 0; });
    return found;
}

bool contains(const Journal& journal, const std::string& entry) {
    return std::find(journal.begin(), journal.end(), entry) != journal.end();
}

// The test framework builds a new fixture for each test, so every journal starts empty. `window`
// must be declared before `conversion`, which is constructed from it.
class ConversionWindowTest : public ::testing::Test {
protected:
    FakeWindow window;
    ConversionWindow conversion{window};
};

// --- conversions -------------------------------------------------------------------------------

enum class Entry { Html, Stl, EDrawings };

// `ext` matters only for eDrawings; the other two entry points fix their own extension.
bool run(ConversionWindow& conversion, Entry entry, const std::string& source,
         const std::string& ext) {
    switch (entry) {
        case Entry::Html:
            return conversion.saveAsHtml(source);
        case Entry::Stl:
            return conversion.saveAsStl(source);
        case Entry::EDrawings:
            return conversion.saveAsEDrawings(source, ext);
    }
    return false;
}

// Both kinds of source must end at step 3, although one needs a single save and the other two
// saves to complete.
TEST(ConversionWindowConversion, SolidWorksSourcesAreSavedOnceOthersTwice) {
    struct Case {
        std::string source;
        Entry entry;
        std::string desExt;
        std::string loadEventName;     // empty: the opened name
        std::string fileNameProperty;  // empty: the opened name
        Journal saves;
        std::string saveExt;
    };
    // For "x.sldprt" with "eprt" one save to "x.sldprteprt" is expected; "model.eprt" to HTML is
    // written twice under the same name. In the last row the opened name is an eDrawings one, but
    // the property says "model.SLDASM", so a single save follows, still named after the opened
    // document.
    const Case cases[] = {
        {"C:\\d\\A.SLDPRT", Entry::Html, "", "", "", {"save C:\\d\\A.SLDPRT.html []"}, ".html"},
        {"asm.SldAsm", Entry::Stl, "", "", "", {"save asm.SldAsm.stl []"}, ".stl"},
        {"drw.slddrw", Entry::EDrawings, ".edrw", "", "", {"save drw.slddrw.edrw []"}, ".edrw"},
        {"x.sldprt", Entry::EDrawings, "eprt", "", "", {"save x.sldprteprt []"}, "eprt"},
        {"model.eprt",
         Entry::Html,
         "",
         "",
         "",
         {"save model.eprt.html []", "save model.eprt.html []"},
         ".html"},
        {"noext", Entry::Stl, "", "", "", {"save noext.stl []", "save noext.stl []"}, ".stl"},
        // The first save uses the name of the load event, the second the fileName property.
        {"model.eprt",
         Entry::Html,
         "",
         "loaded.eprt",
         "property.easm",
         {"save loaded.eprt.html []", "save property.easm.html []"},
         ".html"},
        // The source kind is that of the fileName property.
        {"model.eprt", Entry::Html, "", "", "model.SLDASM", {"save model.eprt.html []"}, ".html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source + " " + c.desExt);
        FakeWindow window;
        window.behaviour.loadEventName = c.loadEventName;
        window.behaviour.fileNameProperty = c.fileNameProperty;
        ConversionWindow conversion(window);

        EXPECT_TRUE(run(conversion, c.entry, c.source, c.desExt));

        EXPECT_EQ(withPrefix(window.journal, "save "), c.saves);
        EXPECT_EQ(conversion.step(), 3);
        EXPECT_EQ(conversion.saveExt(), c.saveExt);
        // The window must be hidden as the very last request, after the final save.
        EXPECT_EQ(window.journal.back(), "hide");
    }
}

TEST_F(ConversionWindowTest, FirstConversionSetsUpTheControlLaterOnesReuseIt) {
    EXPECT_TRUE(conversion.saveAsHtml("A.SLDPRT"));
    // The handlers are bound before the document is opened, since the save is started by the load
    // event. The caption is set even before the control is created, and the window is shown only
    // once the control is ready.
    EXPECT_EQ(window.journal,
              (Journal{"caption 转化成HTML", "create control", "features 16384", "control size 0 0",
                       "bind", "stop shown", "topmost", "show", "open A.SLDPRT readonly []",
                       "save A.SLDPRT.html []", "hide"}));

    // From this mark on, the lines for creating, configuring and binding the control must be
    // missing, while caption, button and window order are set again for each conversion.
    const auto mark = window.journal.size();
    EXPECT_TRUE(conversion.saveAsStl("B.sldasm"));
    EXPECT_EQ(since(window.journal, mark),
              (Journal{"caption 转化成STL", "stop shown", "topmost", "show",
                       "open B.sldasm readonly []", "save B.sldasm.stl []", "hide"}));
}

TEST_F(ConversionWindowTest, AbortEndsTheConversionWithFalse) {
    // With a load that never completes, only the stop can end the wait. It has to be queued
    // beforehand because saveAsHtml does not return until the conversion is over.
    window.behaviour.load = Outcome::Never;
    window.post(3, [this] { conversion.stopConversion(); });

    EXPECT_FALSE(conversion.saveAsHtml("a.sldprt"));

    // Still 1, because no save has completed.
    EXPECT_EQ(conversion.step(), 1);
    EXPECT_FALSE(conversion.converting());
    EXPECT_EQ(window.journal.back(), "hide");
}

TEST_F(ConversionWindowTest, LoadCompletingAfterTheAbortStillStartsItsSave) {
    // The load is due long after the stop: 20 rounds against 2. The call thus returns false with
    // nothing saved, and the load event arrives when no caller is waiting any more.
    window.behaviour.loadRounds = 20;
    window.post(2, [this] { conversion.stopConversion(); });

    EXPECT_FALSE(conversion.saveAsHtml("late.sldprt"));
    EXPECT_TRUE(withPrefix(window.journal, "save ").empty());

    window.drain();  // the process keeps running its message loop
    EXPECT_EQ(withPrefix(window.journal, "save "), Journal{"save late.sldprt.html []"});
}

// These failures are reported as false. A control that cannot be created, or a document that
// cannot be opened, throws ViewerError instead.
TEST(ConversionWindowConversion, ControlFailuresEndTheConversionWithFalse) {
    struct Case {
        std::string name;
        std::string source;
        Outcome load;
        Outcome save;
        int raiseOnSaveNumber;
        std::int32_t step;
    };
    // The step shows how far the conversion came: 1 until the first save completes, 2 until the
    // second does. So "a.eprt" raising on save 2 stops at 2, while "a.sldprt" raising on save 1
    // stops at 1. A `raiseOnSaveNumber` of 0 raises on no save.
    const Case cases[] = {
        {"load fails", "a.sldprt", Outcome::Fail, Outcome::Complete, 0, 1},
        {"save fails", "a.sldprt", Outcome::Complete, Outcome::Fail, 0, 1},
        {"save fails on an eDrawings source", "a.eprt", Outcome::Complete, Outcome::Fail, 0, 1},
        {"first save raises", "a.sldprt", Outcome::Complete, Outcome::Complete, 1, 1},
        {"second save raises", "a.eprt", Outcome::Complete, Outcome::Complete, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindow window;
        window.behaviour.load = c.load;
        window.behaviour.save = c.save;
        window.behaviour.raiseOnSaveNumber = c.raiseOnSaveNumber;
        ConversionWindow conversion(window);

        EXPECT_FALSE(conversion.saveAsHtml(c.source));

        EXPECT_EQ(conversion.step(), c.step);
        EXPECT_FALSE(conversion.converting());
        EXPECT_EQ(window.journal.back(), "hide");
    }
}

TEST_F(ConversionWindowTest, ControlThatCannotBeCreatedReachesTheCallerAndIsTriedAgain) {
    window.failControlCreation = true;
    try {
        conversion.saveAsHtml("a.sldprt");
        FAIL() << "no failure";
    } catch (const ViewerError& failure) {
        // The literal is too large for a signed 32-bit integer, so it is cast to the negative
        // value that the failure carries, -2147221164. It is the COM code for a class that is not
        // registered.
        EXPECT_EQ(failure.code(), static_cast<std::int32_t>(0x80040154));
    }
    // The failure comes before the window is shown, so there is no "show" and no "hide" to match
    // it.
    EXPECT_EQ(window.journal, (Journal{"caption 转化成HTML", "create control"}));
    // The target is already recorded when creating the control fails.
    EXPECT_EQ(conversion.saveExt(), ".html");

    window.failControlCreation = false;
    EXPECT_TRUE(conversion.saveAsStl("a.sldprt"));
    // One line from the failed attempt and one from the second: a failure is not remembered, and
    // the next conversion tries again.
    EXPECT_EQ(withPrefix(window.journal, "create control").size(), 2u);
}

TEST_F(ConversionWindowTest, OpenDocFailureHidesTheWindowAgain) {
    // Opening happens after the window is shown. The exception must reach the caller, but only
    // after the window is hidden and the converting state is cleared, or later calls would be
    // refused.
    window.behaviour.raiseOnOpen = true;
    EXPECT_THROW(conversion.saveAsHtml("a.sldprt"), ViewerError);
    EXPECT_EQ(window.journal.back(), "hide");
    EXPECT_FALSE(conversion.converting());
}

// --- embedded viewer ---------------------------------------------------------------------------

TEST_F(ConversionWindowTest, EmptyNameBeforeAnyControlOnlyHidesTheButton) {
    // The client's handle is ignored here: without a document nothing is embedded and no control
    // is created.
    conversion.setFileName("", 1234, 0, 0);
    EXPECT_EQ(window.journal, Journal{"stop hidden"});
}

TEST_F(ConversionWindowTest, FirstDocumentEmbedsTheWindowLaterOnesOnlyOpen) {
    conversion.setFileName("C:\\d\\a.sldprt", 0x12345, 7, 9);
    // 0x12345 is 74565 in decimal. The last two arguments, 7 and 9, leave no trace in the journal.
    // No "bind" appears, unlike in a conversion.
    EXPECT_EQ(window.journal, (Journal{"stop hidden", "remove frame", "fill parent", "parent 74565",
                                       "show", "position 0 0", "create control", "features 528920",
                                       "control fill", "open C:\\d\\a.sldprt readonly []"}));
    EXPECT_TRUE(conversion.embedded());

    auto mark = window.journal.size();
    // The other handle, 999, has no effect: the window keeps its first parent, and only the
    // document changes.
    conversion.setFileName("b.eprt", 999, 0, 0);
    EXPECT_EQ(since(window.journal, mark), (Journal{"stop hidden", "open b.eprt readonly []"}));

    mark = window.journal.size();
    // Once a control exists, an empty name closes the document but keeps both control and
    // embedding.
    conversion.setFileName("", 999, 0, 0);
    EXPECT_EQ(since(window.journal, mark), (Journal{"stop hidden", "close []"}));

    window.drain();  // no handlers are bound in this use: the load saves nothing
    EXPECT_TRUE(withPrefix(window.journal, "save ").empty());
}

TEST(ConversionWindowViewer, ClientHandleIsSignExtended) {
    // The 32-bit handle is widened with its sign, the form Windows uses for handles in 64-bit
    // processes. 0x80000010 becomes -2147483632; widening with zeros would give 2147483664,
    // another handle.
    const std::pair<std::int32_t, std::string> cases[] = {
        {0x7FFFFFFF, "parent 2147483647"},
        {-2, "parent -2"},
        {static_cast<std::int32_t>(0x80000010u), "parent -2147483632"},
    };
    for (const auto& [handle, entry] : cases) {
        FakeWindow window;
        ConversionWindow conversion(window);
        conversion.setFileName("a.eprt", handle, 0, 0);
        EXPECT_TRUE(contains(window.journal, entry)) << entry;
    }
}

TEST_F(ConversionWindowTest, ConversionIsRefusedWhileEmbedded) {
    conversion.setFileName("a.eprt", 5, 0, 0);
    const auto mark = window.journal.size();
    try {
        conversion.saveAsHtml("b.sldprt");
        FAIL() << "conversion ran";
    } catch (const ViewerError& failure) {
        EXPECT_EQ(std::string(failure.what()), kRefusedWhileEmbedded);
        // The refusal has a message of its own but no error code.
        EXPECT_EQ(failure.code(), 0);
    }
    // An unchanged journal proves that the refusal comes first; not even the caption was altered
    // under the embedded viewer.
    EXPECT_EQ(window.journal.size(), mark);
}

TEST_F(ConversionWindowTest, ViewingAfterAConversionTakesTheControlOverWithoutHandlers) {
    EXPECT_TRUE(conversion.saveAsHtml("a.sldprt"));
    const auto mark = window.journal.size();

    conversion.setFileName("b.eprt", 5, 0, 0);
    // The control of the conversion is reused, so "unbind" stands where "create control" would be.
    // With the handlers still bound, loading "b.eprt" would start a save.
    EXPECT_EQ(
        since(window.journal, mark),
        (Journal{"stop hidden", "remove frame", "fill parent", "parent 5", "show", "position 0 0",
                 "unbind", "features 528920", "control fill", "open b.eprt readonly []"}));

    window.drain();
    // Only the save of the earlier conversion is there, although the load event of "b.eprt" has
    // been delivered by now.
    EXPECT_EQ(withPrefix(window.journal, "save "), Journal{"save a.sldprt.html []"});
    EXPECT_TRUE(contains(window.journal, "event without handlers"));
}

TEST_F(ConversionWindowTest, ViewingIsRefusedDuringAConversion) {
    // Keeps the conversion waiting, so the queued action runs in the middle of it.
    window.behaviour.load = Outcome::Never;
    std::string refusal;
    // The refusal is caught inside the action, so it does not unwind through the running message
    // loop. The stop afterwards is needed because the load will never end the wait.
    window.post(2, [this, &refusal] {
        try {
            conversion.setFileName("b.eprt", 5, 0, 0);
        } catch (const ViewerError& failure) {
            refusal = failure.what();
        }
        conversion.stopConversion();
    });

    EXPECT_FALSE(conversion.saveAsHtml("a.sldprt"));

    EXPECT_EQ(refusal, kRefusedWhileConverting);
    // The refusal must come before any step of embedding, since that would tear the window out of
    // the running conversion.
    EXPECT_FALSE(contains(window.journal, "remove frame"));
    EXPECT_FALSE(conversion.embedded());
}

// --- position, style, markup, print -------------------------------------------------------------

TEST_F(ConversionWindowTest, ResizeSizesTheControlOnlyWhenItExists) {
    // Without a control only the window's own bounds change, and none is created just to be sized.
    conversion.resize(400, 300);
    EXPECT_EQ(window.journal, Journal{"bounds 0 0 400 300"});

    conversion.setFileName("a.eprt", 5, 0, 0);
    const auto mark = window.journal.size();
    conversion.resize(640, 480);
    EXPECT_EQ(since(window.journal, mark), (Journal{"bounds 0 0 640 480", "control size 640 480"}));
}

TEST_F(ConversionWindowTest, NoActivateStyleIsAddedAndNeverRemoved) {
    conversion.setClientIsAutomation(false);
    // 0x00000100 is the style the fake begins with. Setting true adds WS_EX_NOACTIVATE,
    // 0x08000000, and leaves the other bits alone; a later false does not take it away.
    EXPECT_EQ(window.style, 0x00000100);
    conversion.setClientIsAutomation(true);
    EXPECT_EQ(window.style, 0x08000100);
    conversion.setClientIsAutomation(false);
    EXPECT_EQ(window.style, 0x08000100);
}

// Calls made before any document are accepted quietly: no control is created, nothing is thrown,
// and the modified state reads as false.
TEST_F(ConversionWindowTest, MarkupAndPrintWithoutControlDoNothing) {
    conversion.openMarkupFile("a.sldprt");
    EXPECT_FALSE(conversion.isMarkupModified());
    conversion.saveMarkup("a.sldprt");
    conversion.print("params");
    EXPECT_TRUE(window.journal.empty());
}

TEST_F(ConversionWindowTest, MarkupAndPrintGoToTheControl) {
    // Showing a document is what gives the following calls a control to reach.
    conversion.setFileName("a.eprt", 5, 0, 0);
    const auto mark = window.journal.size();
    window.behaviour.markupModified = true;

    conversion.openMarkupFile("a.eprt.markup");
    EXPECT_TRUE(conversion.isMarkupModified());
    conversion.print("copies=2");

    // Asking for the modified state leaves no line; only opening markup and printing do.
    EXPECT_EQ(since(window.journal, mark),
              (Journal{"markup open a.eprt.markup", "print dialog [copies=2]"}));
}

TEST_F(ConversionWindowTest, MarkupSaveDeletesAReadOnlyMarkupFileFirst) {
    kavrin::test::TempDir dir;
    const std::string document = (dir / "part.sldprt").string();
    const fs::path markupFile = document + kMarkupFileSuffix;
    kavrin::test::writeBytes(markupFile, "old markup");
    // Taking away all write bits sets the read-only attribute on Windows, which makes a plain
    // delete fail.
    fs::permissions(markupFile,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // Starts as true, so the test also fails if the save never happens. The callback looks for the
    // file at the moment of saving, which proves that the deletion came first.
    bool existedAtSave = true;
    window.behaviour.onMarkupSave = [&](const std::string&) {
        existedAtSave = fs::exists(markupFile);
    };
    conversion.setFileName(document, 5, 0, 0);
    const auto mark = window.journal.size();

    conversion.saveMarkup(document);

    EXPECT_FALSE(existedAtSave);
    EXPECT_EQ(since(window.journal, mark),
              (Journal{std::string("create ") + kMarkupProgID, "markup save " + document + " false",
                       std::string("message ") + kMarkupSavedMessage}));
}

TEST(ConversionWindowMarkup, SaveOutcomes) {
    struct Case {
        std::string name;
        bool markupObject;
        bool markupInterface;
        bool raiseOnCreate;
        std::string saveFailure;
        bool markupFileKept;
        Journal messages;
    };
    // `markupFileKept` shows how far each case came. The old file is deleted only when both the
    // object and its interface have been obtained, so it survives the first three rows and is gone
    // in the last. A missing object or interface passes without a message, while a raised failure
    // is shown to the user and does not leave saveMarkup.
    const Case cases[] = {
        {"no markup object", false, true, false, "", true, {}},
        {"no markup interface", true, false, false, "", true, {}},
        {"markup object refused", true, true, true, "", true, {"message markup object refused"}},
        {"save fails", true, true, false, "批注无法保存", false, {"message 批注无法保存"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kavrin::test::TempDir dir;
        const std::string document = (dir / "part.eprt").string();
        const fs::path markupFile = document + kMarkupFileSuffix;
        kavrin::test::writeBytes(markupFile, "old markup");
        FakeWindow window;
        window.behaviour.markupObject = c.markupObject;
        window.behaviour.markupInterface = c.markupInterface;
        window.behaviour.raiseOnMarkupCreate = c.raiseOnCreate;
        window.behaviour.markupSaveFailure = c.saveFailure;
        ConversionWindow conversion(window);
        conversion.setFileName(document, 5, 0, 0);

        conversion.saveMarkup(document);

        EXPECT_EQ(fs::exists(markupFile), c.markupFileKept);
        EXPECT_EQ(withPrefix(window.journal, "message "), c.messages);
    }
}

}  // namespace
}  // namespace mirvox
