// The document list of a viewer window, as logic without a window: taking over the request of
// showDocBrowser, switching documents through the dashboard page, and taking its answers.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/text/json_text.h"
#include "core/text/result.h"

namespace kavrin {

// The properties dialog's rows: label and entry member, in their fixed order.
struct PropertyRow {
    const char* label;
    const char* member;
};
extern const std::array<PropertyRow, 16> kPropertyRows;

// Fails with the reason when a showDocBrowser request cannot open a viewer window. JSON null (a
// request that is not JSON) opens an empty viewer.
Status checkDocRequest(const Json& request);

class DocList {
public:
    // What the window does after a closed-up list.
    struct Switch {
        enum Kind { Nothing, AskPage, LoadNow } kind = Nothing;
        Json entry;       // AskPage: the entry with "index" and "_form" written
        std::string url;  // LoadNow: the address to load
    };

    explicit DocList(std::string keyId) : m_keyId(std::move(keyId)) {}

    // Takes the request (kept and changed in place); returns the first address to load, or
    // nothing for an empty viewer. The request must have passed checkDocRequest.
    std::optional<std::string> setListData(Json request);

    std::vector<std::string> lines() const;
    int currentIndex() const { return m_currIndex; }
    int selectedLine() const { return m_selected; }
    bool locked() const { return m_locked; }
    const Json& data() const { return m_data; }
    // The entry the properties dialog shows.
    Json currentEntry() const;

    // The list drops down / closes up with a line selected.
    void dropDown(int selectedLine);
    Switch closeUp(int selectedLine);
    // The page's answer: replaces the entry of the selected line; returns the address to load.
    std::string afterGetFileUrl(const Json& answer);

private:
    Json* entryAt(int index);
    static std::string urlOf(const Json& entry);

    std::string m_keyId;
    Json m_data;
    int m_currIndex = 0;
    int m_selected = -1;
    bool m_locked = false;
};

}  // namespace kavrin
