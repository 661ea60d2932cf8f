#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "converter/logic/main_form.h"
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

class MainFormTest : public ::testing::Test {
protected:
    FakeWindow window;
    TMainForm form{window};
};

// --- conversions -------------------------------------------------------------------------------

enum class Entry { Html, Stl, EDrawings };

bool run(TMainForm& form, Entry entry, const std::string& source, const std::string& ext) {
    switch (entry) {
        case Entry::Html:
            return form.SaveAsHTML(source);
        case Entry::Stl:
            return form.SaveAsSTL(source);
        case Entry::EDrawings:
            return form.SaveAseDrawings(source, ext);
    }
    return false;
}

TEST(MainFormConversion, SolidWorksSourcesAreSavedOnceOthersTwice) {
    struct Case {
        std::string source;
        Entry entry;
        std::string desExt;
        std::string loadEventName;     // empty: the opened name
        std::string fileNameProperty;  // empty: the opened name
        Journal saves;
        std::string saveExt;
    };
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
        // The first save uses the name of the load event, the second the FileName property.
        {"model.eprt",
         Entry::Html,
         "",
         "loaded.eprt",
         "property.easm",
         {"save loaded.eprt.html []", "save property.easm.html []"},
         ".html"},
        // The source kind is that of the FileName property.
        {"model.eprt", Entry::Html, "", "", "model.SLDASM", {"save model.eprt.html []"}, ".html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source + " " + c.desExt);
        FakeWindow window;
        window.behaviour.loadEventName = c.loadEventName;
        window.behaviour.fileNameProperty = c.fileNameProperty;
        TMainForm form(window);

        EXPECT_TRUE(run(form, c.entry, c.source, c.desExt));

        EXPECT_EQ(withPrefix(window.journal, "save "), c.saves);
        EXPECT_EQ(form.step(), 3);
        EXPECT_EQ(form.saveExt(), c.saveExt);
        EXPECT_EQ(window.journal.back(), "hide");
    }
}

TEST_F(MainFormTest, FirstConversionSetsUpTheControlLaterOnesReuseIt) {
    EXPECT_TRUE(form.SaveAsHTML("A.SLDPRT"));
    EXPECT_EQ(window.journal,
              (Journal{"caption 转化成HTML", "create control", "features 16384", "control size 0 0",
                       "bind", "stop shown", "topmost", "show", "open A.SLDPRT readonly []",
                       "save A.SLDPRT.html []", "hide"}));

    const auto mark = window.journal.size();
    EXPECT_TRUE(form.SaveAsSTL("B.sldasm"));
    EXPECT_EQ(since(window.journal, mark),
              (Journal{"caption 转化成STL", "stop shown", "topmost", "show",
                       "open B.sldasm readonly []", "save B.sldasm.stl []", "hide"}));
}

TEST_F(MainFormTest, AbortEndsTheConversionWithFalse) {
    window.behaviour.load = Outcome::Never;
    window.post(3, [this] { form.btnStopClick(); });

    EXPECT_FALSE(form.SaveAsHTML("a.sldprt"));

    EXPECT_EQ(form.step(), 1);
    EXPECT_FALSE(form.converting());
    EXPECT_EQ(window.journal.back(), "hide");
}

TEST_F(MainFormTest, LoadCompletingAfterTheAbortStillStartsItsSave) {
    window.behaviour.loadRounds = 20;
    window.post(2, [this] { form.btnStopClick(); });

    EXPECT_FALSE(form.SaveAsHTML("late.sldprt"));
    EXPECT_TRUE(withPrefix(window.journal, "save ").empty());

    window.drain();  // the process keeps running its message loop
    EXPECT_EQ(withPrefix(window.journal, "save "), Journal{"save late.sldprt.html []"});
}

TEST(MainFormConversion, ControlFailuresEndTheConversionWithFalse) {
    struct Case {
        std::string name;
        std::string source;
        Outcome load;
        Outcome save;
        int raiseOnSaveNumber;
        std::int32_t step;
    };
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
        TMainForm form(window);

        EXPECT_FALSE(form.SaveAsHTML(c.source));

        EXPECT_EQ(form.step(), c.step);
        EXPECT_FALSE(form.converting());
        EXPECT_EQ(window.journal.back(), "hide");
    }
}

TEST_F(MainFormTest, ControlThatCannotBeCreatedReachesTheCallerAndIsTriedAgain) {
    window.failControlCreation = true;
    try {
        form.SaveAsHTML("a.sldprt");
        FAIL() << "no failure";
    } catch (const ViewerError& failure) {
        EXPECT_EQ(failure.code(), static_cast<std::int32_t>(0x80040154));
    }
    EXPECT_EQ(window.journal, (Journal{"caption 转化成HTML", "create control"}));
    EXPECT_EQ(form.saveExt(), ".html");

    window.failControlCreation = false;
    EXPECT_TRUE(form.SaveAsSTL("a.sldprt"));
    EXPECT_EQ(withPrefix(window.journal, "create control").size(), 2u);
}

TEST_F(MainFormTest, OpenDocFailureHidesTheWindowAgain) {
    window.behaviour.raiseOnOpen = true;
    EXPECT_THROW(form.SaveAsHTML("a.sldprt"), ViewerError);
    EXPECT_EQ(window.journal.back(), "hide");
    EXPECT_FALSE(form.converting());
}

// --- embedded viewer ---------------------------------------------------------------------------

TEST_F(MainFormTest, EmptyNameBeforeAnyControlOnlyHidesTheButton) {
    form.vSetFileName("", 1234, 0, 0);
    EXPECT_EQ(window.journal, Journal{"stop hidden"});
}

TEST_F(MainFormTest, FirstDocumentEmbedsTheWindowLaterOnesOnlyOpen) {
    form.vSetFileName("C:\\d\\a.sldprt", 0x12345, 7, 9);
    EXPECT_EQ(window.journal, (Journal{"stop hidden", "remove frame", "fill parent", "parent 74565",
                                       "show", "position 0 0", "create control", "features 528920",
                                       "control fill", "open C:\\d\\a.sldprt readonly []"}));
    EXPECT_TRUE(form.embedded());

    auto mark = window.journal.size();
    form.vSetFileName("b.eprt", 999, 0, 0);
    EXPECT_EQ(since(window.journal, mark), (Journal{"stop hidden", "open b.eprt readonly []"}));

    mark = window.journal.size();
    form.vSetFileName("", 999, 0, 0);
    EXPECT_EQ(since(window.journal, mark), (Journal{"stop hidden", "close []"}));

    window.drain();  // no handlers are bound in this use: the load saves nothing
    EXPECT_TRUE(withPrefix(window.journal, "save ").empty());
}

TEST(MainFormViewer, ClientHandleIsSignExtended) {
    const std::pair<std::int32_t, std::string> cases[] = {
        {0x7FFFFFFF, "parent 2147483647"},
        {-2, "parent -2"},
        {static_cast<std::int32_t>(0x80000010u), "parent -2147483632"},
    };
    for (const auto& [handle, entry] : cases) {
        FakeWindow window;
        TMainForm form(window);
        form.vSetFileName("a.eprt", handle, 0, 0);
        EXPECT_TRUE(contains(window.journal, entry)) << entry;
    }
}

TEST_F(MainFormTest, ConversionIsRefusedWhileEmbedded) {
    form.vSetFileName("a.eprt", 5, 0, 0);
    const auto mark = window.journal.size();
    try {
        form.SaveAsHTML("b.sldprt");
        FAIL() << "conversion ran";
    } catch (const ViewerError& failure) {
        EXPECT_EQ(std::string(failure.what()), kRefusedWhileEmbedded);
        EXPECT_EQ(failure.code(), 0);
    }
    EXPECT_EQ(window.journal.size(), mark);
}

TEST_F(MainFormTest, ViewingAfterAConversionTakesTheControlOverWithoutHandlers) {
    EXPECT_TRUE(form.SaveAsHTML("a.sldprt"));
    const auto mark = window.journal.size();

    form.vSetFileName("b.eprt", 5, 0, 0);
    EXPECT_EQ(
        since(window.journal, mark),
        (Journal{"stop hidden", "remove frame", "fill parent", "parent 5", "show", "position 0 0",
                 "unbind", "features 528920", "control fill", "open b.eprt readonly []"}));

    window.drain();
    EXPECT_EQ(withPrefix(window.journal, "save "), Journal{"save a.sldprt.html []"});
    EXPECT_TRUE(contains(window.journal, "event without handlers"));
}

TEST_F(MainFormTest, ViewingIsRefusedDuringAConversion) {
    window.behaviour.load = Outcome::Never;
    std::string refusal;
    window.post(2, [this, &refusal] {
        try {
            form.vSetFileName("b.eprt", 5, 0, 0);
        } catch (const ViewerError& failure) {
            refusal = failure.what();
        }
        form.btnStopClick();
    });

    EXPECT_FALSE(form.SaveAsHTML("a.sldprt"));

    EXPECT_EQ(refusal, kRefusedWhileConverting);
    EXPECT_FALSE(contains(window.journal, "remove frame"));
    EXPECT_FALSE(form.embedded());
}

// --- position, style, markup, print -------------------------------------------------------------

TEST_F(MainFormTest, SetPosSizesTheControlOnlyWhenItExists) {
    form.SetPos(400, 300);
    EXPECT_EQ(window.journal, Journal{"bounds 0 0 400 300"});

    form.vSetFileName("a.eprt", 5, 0, 0);
    const auto mark = window.journal.size();
    form.SetPos(640, 480);
    EXPECT_EQ(since(window.journal, mark), (Journal{"bounds 0 0 640 480", "control size 640 480"}));
}

TEST_F(MainFormTest, NoActivateStyleIsAddedAndNeverRemoved) {
    form.ClientIsAutomation(false);
    EXPECT_EQ(window.style, 0x00000100);
    form.ClientIsAutomation(true);
    EXPECT_EQ(window.style, 0x08000100);
    form.ClientIsAutomation(false);
    EXPECT_EQ(window.style, 0x08000100);
}

TEST_F(MainFormTest, MarkupAndPrintWithoutControlDoNothing) {
    form.OpenMarkupFile("a.sldprt");
    EXPECT_FALSE(form.IsMarkupModified());
    form.ShowSaveMarkup("a.sldprt");
    form.Print("params");
    EXPECT_TRUE(window.journal.empty());
}

TEST_F(MainFormTest, MarkupAndPrintGoToTheControl) {
    form.vSetFileName("a.eprt", 5, 0, 0);
    const auto mark = window.journal.size();
    window.behaviour.markupModified = true;

    form.OpenMarkupFile("a.eprt.markup");
    EXPECT_TRUE(form.IsMarkupModified());
    form.Print("copies=2");

    EXPECT_EQ(since(window.journal, mark),
              (Journal{"markup open a.eprt.markup", "print dialog [copies=2]"}));
}

TEST_F(MainFormTest, MarkupSaveDeletesAReadOnlyMarkupFileFirst) {
    kavrin::test::TempDir dir;
    const std::string document = (dir / "part.sldprt").string();
    const fs::path markupFile = document + kMarkupFileSuffix;
    kavrin::test::writeBytes(markupFile, "old markup");
    fs::permissions(markupFile,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    bool existedAtSave = true;
    window.behaviour.onMarkupSave = [&](const std::string&) {
        existedAtSave = fs::exists(markupFile);
    };
    form.vSetFileName(document, 5, 0, 0);
    const auto mark = window.journal.size();

    form.ShowSaveMarkup(document);

    EXPECT_FALSE(existedAtSave);
    EXPECT_EQ(since(window.journal, mark),
              (Journal{std::string("create ") + kMarkupProgID, "markup save " + document + " false",
                       std::string("message ") + kMarkupSavedMessage}));
}

TEST(MainFormMarkup, SaveOutcomes) {
    struct Case {
        std::string name;
        bool markupObject;
        bool markupInterface;
        bool raiseOnCreate;
        std::string saveFailure;
        bool markupFileKept;
        Journal messages;
    };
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
        TMainForm form(window);
        form.vSetFileName(document, 5, 0, 0);

        form.ShowSaveMarkup(document);

        EXPECT_EQ(fs::exists(markupFile), c.markupFileKept);
        EXPECT_EQ(withPrefix(window.journal, "message "), c.messages);
    }
}

}  // namespace
}  // namespace mirvox
