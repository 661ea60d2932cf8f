// The openFile cases every download road passes (libcurl; WinHTTP in the Windows build), written
// once. A road's test file gives a document server type and instantiates them:
//   INSTANTIATE_TYPED_TEST_SUITE_P(Curl, DownloadRoad, CurlRoad);
// The server type has start() (the reason to skip, or empty) and stop(), and:
//   url(path), urlInCapitals(path)  addresses of the server ("HTTP://..." for the second);
//   "/doc.pdf"                      the current document, first "document v1";
//   setDocument(text)               replaces it; documentRequests() counts its requests;
//   failures()                      addresses that fail, with the message (or its beginning);
//   "/rev.pdf"                      "revision <n>", with "Cache-Control: no-cache" and an ETag,
//                                   "304" for If-None-Match of the present one; revise() makes
//                                   the next revision, conditionalRequests() counts the asking;
//   "/named/<anything>"             "...<the path as the server received it>".
#pragma once

#include <string>
#include <vector>

#include "core/files/http_download.h"
#include "core/text/md5_hex.h"
#include "open_file_fixture.h"
#include "support/files.h"

namespace kavrin::test {

struct DownloadFailure {
    std::string address;
    std::string message;  // the whole message, or its beginning
};

template <class Road>
class DownloadRoad : public OpenFileTest {
protected:
    void SetUp() override {
        const std::string skip = road.start();
        if (!skip.empty()) {
            GTEST_SKIP() << skip;
        }
    }
    void TearDown() override { road.stop(); }

    std::filesystem::path cached(const std::string& address) const {
        return cacheFolder() / md5Hex(address);
    }
    // The folder of the named copies of a downloaded document.
    std::filesystem::path copies(const std::string& address) const {
        std::filesystem::path folder = cached(address);
        folder += "_folder";
        return folder;
    }

    Road road;
};

TYPED_TEST_SUITE_P(DownloadRoad);

TYPED_TEST_P(DownloadRoad, DownloadsOnceAndOpensOneCopyPerName) {
    const std::string address = this->road.url("/doc.pdf");
    const Json first = this->open(address, "a.pdf");
    ASSERT_EQ(first["errcode"], 0) << first;
    const auto copyA = this->copies(address) / "a.pdf";
    EXPECT_EQ(readBytes(this->cached(address)), "document v1");
    EXPECT_EQ(this->recorder.opened(), std::vector<std::filesystem::path>{copyA});

    // Another name: no download, a second copy in the same folder.
    this->road.setDocument("document-v2");
    EXPECT_EQ(this->open(address, "b.pdf")["errcode"], 0);
    const auto copyB = this->copies(address) / "b.pdf";
    EXPECT_EQ(this->road.documentRequests(), 1);
    EXPECT_EQ(readBytes(copyB), "document v1");

    // The same name: the existing copy, although the server's document has changed.
    EXPECT_EQ(this->open(address, "a.pdf")["errcode"], 0);
    EXPECT_EQ(this->road.documentRequests(), 1);
    EXPECT_EQ(this->recorder.opened(), (std::vector<std::filesystem::path>{copyA, copyB, copyA}));
    EXPECT_EQ(readBytes(copyA), "document v1");
    const std::string digest = md5Hex(address);
    const std::filesystem::path folder = digest + "_folder";
    EXPECT_EQ(this->cacheEntries(),
              (std::vector<std::string>{digest, pathToUtf8(folder), pathToUtf8(folder / "a.pdf"),
                                        pathToUtf8(folder / "b.pdf")}));

    // The scheme in capitals is another address: downloaded anew.
    const std::string upper = this->road.urlInCapitals("/doc.pdf");
    ASSERT_EQ(this->open(upper, "c.pdf")["errcode"], 0);
    EXPECT_EQ(readBytes(this->cached(upper)), "document-v2");
    EXPECT_EQ(this->road.documentRequests(), 2);
}

TYPED_TEST_P(DownloadRoad, FailuresLeaveNothingInTheCache) {
    for (const DownloadFailure& c : this->road.failures()) {
        const Json reply = this->open(c.address, "a.pdf");
        EXPECT_EQ(reply["errcode"], 1) << c.address;
        const std::string message = reply.value("errmsg", "");
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.address << ": " << message;
        EXPECT_GT(message.size(), std::string(kNetworkFailurePrefix).size()) << c.address;
        EXPECT_EQ(this->cacheEntries(), std::vector<std::string>{}) << c.address;
    }
    EXPECT_EQ(this->road.documentRequests(), 0);  // the redirect was not followed
    EXPECT_TRUE(this->recorder.opened().empty());
}

TYPED_TEST_P(DownloadRoad, DownloadedProgramsAndScriptsAreNeverOpened) {
    const std::string address = this->road.url("/doc.pdf");
    for (const std::string name :
         {"setup.exe", "RUN.BAT", "x.Ps1", "launcher.desktop", "a.sh", "evil.exe.", "evil.exe  ",
          "evil.exe. ", "app.AppImage", "x.jar", "y.lnk"}) {
        const Json reply = this->open(address, name);
        EXPECT_EQ(reply["errcode"], 1) << name;
        EXPECT_NE(reply.value("errmsg", "").find(name), std::string::npos) << reply;
    }
    EXPECT_TRUE(this->recorder.opened().empty());
    EXPECT_EQ(this->cacheEntries(), std::vector<std::string>{md5Hex(address)});  // no copies
}

TYPED_TEST_P(DownloadRoad, ARevisionReplacesTheCachedDocumentAndItsCopy) {
    const std::string address = this->road.url("/rev.pdf");
    const auto read = [&] {
        const Json reply = this->open(address, "工艺.pdf");
        EXPECT_EQ(reply["errcode"], 0) << reply;
        return readBytes(this->recorder.opened().back());
    };
    EXPECT_EQ(read(), "revision 1");
    EXPECT_EQ(read(), "revision 1");  // unchanged: asked once, answered "304"
    EXPECT_EQ(this->road.conditionalRequests(), 1);
    this->road.revise();
    EXPECT_EQ(read(), "revision 2");
    EXPECT_EQ(this->road.conditionalRequests(), 2);
    EXPECT_EQ(this->recorder.opened().back(), this->copies(address) / pathFromUtf8("工艺.pdf"));
}

TYPED_TEST_P(DownloadRoad, ChineseAddressesThatDifferInOneCharacterGetFilesOfTheirOwn) {
    const std::string a = this->road.url("/named/图纸甲.pdf");
    const std::string b = this->road.url("/named/图纸乙.pdf");
    std::vector<std::string> contents;
    for (const std::string& address : {a, b, a}) {
        const Json reply = this->open(address, "图纸.pdf");
        ASSERT_EQ(reply["errcode"], 0) << reply;
        contents.push_back(readBytes(this->recorder.opened().back()));
    }
    EXPECT_NE(contents[0], contents[1]);
    EXPECT_EQ(contents[0], contents[2]);
    EXPECT_EQ(readBytes(this->cacheFolder() / md5HexOfBytes(b)), contents[1]);
}

REGISTER_TYPED_TEST_SUITE_P(DownloadRoad, DownloadsOnceAndOpensOneCopyPerName,
                            FailuresLeaveNothingInTheCache,
                            DownloadedProgramsAndScriptsAreNeverOpened,
                            ARevisionReplacesTheCachedDocumentAndItsCopy,
                            ChineseAddressesThatDifferInOneCharacterGetFilesOfTheirOwn);

}  // namespace kavrin::test
