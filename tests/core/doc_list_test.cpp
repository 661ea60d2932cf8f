/*
 * Checks how a viewer picks one document out of a list, without any window. checkDocRequest
 * decides whether a request can open a viewer, and DocList then holds the request and the selected
 * line. setListData returns the first address to load. After that closeUp either does nothing,
 * loads at once, or asks the page and locks the list until afterGetFileUrl brings the answer.
 */
#include "core/files/doc_list.h"

#include <gtest/gtest.h>

namespace kavrin {
namespace {

// Three entries for three situations: "a" and "c" have an address, "b" has an empty one. The index
// is the line selected at the start.
Json request(int index) {
    return Json::parse(R"({"index":)" + std::to_string(index) + R"(,"filelist":[
        {"docname":"a.pdf","url":"http://s/a","code":"A"},
        {"docname":"b.pdf","url":"","code":"B"},
        {"docname":"c.pdf","url":"http://s/c","code":"C","extra":1}]})");
}

TEST(DocList, RequestsThatCannotOpenAViewer) {
    // The index must be a whole number, or text holding one, with 0 <= index < number of entries.
    // So 1 is refused for one entry but "1" is accepted for two.
    const struct {
        const char* text;
        bool opens;
    } cases[] = {
        {"null", true},  // not JSON: an empty viewer
        {R"({"index":0,"filelist":[{}]})", true},
        {R"({"filelist":[{}]})", true},  // index missing reads as 0
        {R"({"index":"1","filelist":[{},{}]})", true},
        {R"({"index":0})", false},
        {R"({"index":0,"filelist":{}})", false},
        {R"({"index":1,"filelist":[{}]})", false},
        {R"({"index":-1,"filelist":[{}]})", false},
        {R"({"index":"x","filelist":[{}]})", false},
        {R"({"index":1.5,"filelist":[{},{}]})", false},
        {R"({"index":0,"filelist":[]})", false},
        {R"([1,2])", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(checkDocRequest(Json::parse(c.text)).ok(), c.opens) << c.text;
    }
}

TEST(DocList, FirstEntryIsLoadedDirectly) {
    DocList list("KEY");
    EXPECT_EQ(list.setListData(request(2)), "http://s/c");
    EXPECT_EQ(list.lines(), (std::vector<std::string>{"a.pdf", "b.pdf", "c.pdf"}));
    EXPECT_EQ(list.selectedLine(), 2);
    EXPECT_EQ(list.currentEntry()["code"], "C");
    EXPECT_FALSE(list.locked());
    DocList empty("K");
    // No value means there is no entry to load, which differs from an empty address, the result
    // for an entry that has none.
    EXPECT_EQ(empty.setListData(Json()), std::nullopt);
    EXPECT_TRUE(empty.lines().empty());
}

TEST(DocList, SwitchingAsksThePageAndTakesItsAnswer) {
    DocList list("KEY");
    list.setListData(request(2));
    list.dropDown(2);
    EXPECT_EQ(list.closeUp(2).kind, DocList::Switch::Nothing);  // the same line

    const DocList::Switch ask = list.closeUp(0);
    ASSERT_EQ(ask.kind, DocList::Switch::AskPage);
    EXPECT_EQ(ask.entry["index"], 0);
    EXPECT_EQ(ask.entry["_form"], "KEY");
    EXPECT_TRUE(list.locked());
    // The kept request itself carries the members now.
    EXPECT_EQ(list.data()["filelist"][0]["_form"], "KEY");
    EXPECT_EQ(list.closeUp(1).kind, DocList::Switch::Nothing);  // locked while waiting

    Json answer = ask.entry;
    answer["url"] = "http://s/a?resolved";
    EXPECT_EQ(list.afterGetFileUrl(answer), "http://s/a?resolved");
    EXPECT_FALSE(list.locked());
    EXPECT_EQ(list.data()["filelist"][0]["url"], "http://s/a?resolved");
    EXPECT_EQ(list.currentEntry()["code"], "A");

    // An entry without an address loads at once, without the page.
    const DocList::Switch now = list.closeUp(1);
    EXPECT_EQ(now.kind, DocList::Switch::LoadNow);
    EXPECT_EQ(now.url, "");
    EXPECT_FALSE(list.locked());
}

TEST(DocList, OddEntriesAndAnswersStayHarmless) {
    DocList list("K");
    list.setListData(Json::parse(R"({"index":0,"filelist":[5,"text",{"url":"u"},null]})"));
    // Entries that are not objects, or have no "docname", still take a line, so line numbers keep
    // matching positions in "filelist".
    EXPECT_EQ(list.lines(), (std::vector<std::string>{"", "", "", ""}));
    EXPECT_EQ(list.closeUp(1).kind, DocList::Switch::LoadNow);
    EXPECT_EQ(list.closeUp(2).kind, DocList::Switch::AskPage);
    // An answer without an address must still release the lock, or no later switch would be
    // possible.
    EXPECT_EQ(list.afterGetFileUrl(Json::parse(R"({"_form":"K"})")), "");  // no "url"
    EXPECT_FALSE(list.locked());

    Json many = Json::object();
    // The last valid index for 5000 entries.
    many["index"] = 4999;
    many["filelist"] = Json::array();
    for (int i = 0; i < 5000; ++i) {
        many["filelist"].push_back(
            {{"docname", std::to_string(i)}, {"url", "u" + std::to_string(i)}});
    }
    DocList big("K");
    EXPECT_EQ(big.setListData(many), "u4999");
    EXPECT_EQ(big.lines().size(), 5000u);
}

}  // namespace
}  // namespace kavrin
