// openFile through real dashboard pages, against real local document servers.
#include <gtest/gtest.h>

#include <QJsonObject>

#include "bridge_fixture.h"
#include "browser/bridge/mime_type_judge.h"
#include "core/files/utf8_path.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace kavrin {
namespace {

TEST(MimeTypeJudge, TheSystemsExecutableTypesAndDocumentsThatStillOpen) {
    struct Case {
        const char* name;
        std::string head;
        bool executable;
    };
    const Case cases[] = {
        {"tool.perl", "print 1;", true},  // types the program's own list does not name
        {"x.al", "plain", true},
        {"lib.so.1", "plain", true},
        {"a.kdelnk", "plain", true},
        {"noname",
         std::string("\x7F"
                     "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0",
                     16),
         true},
        {"noname", "#!/bin/bash\necho\n", true},
        {"图纸.pdf", "%PDF-1.7\n", false},
        {"工艺.docx", std::string("PK\x03\x04\x14\0\x06\0", 8), false},
        {"表.xlsx", std::string("PK\x03\x04\x14\0\x06\0", 8), false},
        {"旧.doc", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), false},
        {"part.sldprt", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), false},
        {"plan.dwg", "AC1032", false},
        {"photo.jpg", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10), false},
        {"clip.mp4",
         std::string("\0\0\0\x20"
                     "ftypisom",
                     12),
         false},
        {"steps.txt", "1. 打开阀门\n", false},
        {"说明", "纯文本", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(systemMimeTypes().isExecutable(c.name, c.head), c.executable) << c.name;
    }
}

class OpenFile : public test::BridgeFixture {
protected:
    // Calls openFile through `invoke` and waits for its envelope (the rejection's fields when it
    // fails).
    QJsonObject openFile(BrowserWindow* form, const std::string& localfile,
                         const std::string& docname, int timeoutMs = 30000) {
        eval(form, QStringLiteral("window.opened=null;hxapi.invoke('openFile',{localfile:%1,"
                                  "docname:%2}).then(function(r){opened=r;},function(e){"
                                  "opened={errcode:e.errcode,errmsg:e.errmsg};});1")
                       .arg(literal(QString::fromStdString(localfile)),
                            literal(QString::fromStdString(docname))));
        EXPECT_TRUE(
            test::waitFor([&] { return eval(form, "window.opened!==null").toBool(); }, timeoutMs));
        return eval(form, "window.opened").toJsonObject();
    }
    std::size_t openedCount() const { return test::testOpenedFiles().opened().size(); }

    test::TempDir dir;
};

TEST_F(OpenFile, LocalFilesAreJudgedByTheSystemsTypesToo) {
    auto* form = open(dashboard.url("/kavrin/"));
    test::writeBytes(dir / "doc", "print 1;\n");
    const std::size_t before = openedCount();
    const QJsonObject refused = openFile(form, pathToUtf8(dir / "doc"), "tool.perl");
    EXPECT_EQ(refused["errcode"].toInt(), 1);
    EXPECT_TRUE(refused["errmsg"].toString().contains(QStringLiteral("tool.perl")));
    EXPECT_EQ(openedCount(), before);

    test::writeBytes(dir / "doc", "%PDF-1.7\n");
    const QJsonObject opened = openFile(form, pathToUtf8(dir / "doc"), "图纸.pdf");
    EXPECT_EQ(opened["errcode"].toInt(-1), 0);
    ASSERT_EQ(openedCount(), before + 1);
    EXPECT_EQ(test::testOpenedFiles().opened().back(),
              dir / "doc_folder" / pathFromUtf8("图纸.pdf"));
}

}  // namespace
}  // namespace kavrin
