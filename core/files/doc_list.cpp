/*
 * Keeps the JSON request of a viewer window and works out which document address comes next.
 * checkDocRequest judges a request before setListData stores it. From then on closeUp either hands
 * out an entry for the page to answer or gives an address at once, and afterGetFileUrl takes the
 * answer in. The lock set while an answer is awaited, and the current and selected lines, tie
 * these calls together.
 */
#include "core/files/doc_list.h"

#include "core/text/int_text.h"

namespace kavrin {

// The count must match the rows: one row fewer would leave a row of null pointers at the end, one
// more does not compile.
const std::array<PropertyRow, 16> kPropertyRows = {{
    {"文档名称", "docname"},
    {"文档分类", "dockindname"},
    {"文档编码", "code"},
    {"文档大小", "docsize2"},
    {"文档状态", "statname"},
    {"文档版本", "revlabel"},
    {"创建用户", "creator"},
    {"创建时间", "createtime"},
    {"修改用户", "updator"},
    {"修改时间", "updatetime"},
    {"归档时间", "archivedtime"},
    {"发布时间", "releasedtime"},
    {"设计用户", "designer"},
    {"校对用户", "proofreader"},
    {"审核用户", "auditor"},
    {"批准用户", "approver"},
}};

namespace {

// Reads "index" leniently: absent or null means 0, and whole floats and numeric strings count too.
// So 2.0 and "2" both give 2, while 2.5 gives nothing.
std::optional<long long> indexOf(const Json& request) {
    const auto it = request.find("index");
    if (it == request.end() || it->is_null()) {
        return 0;
    }
    if (it->is_number_integer()) {
        return it->get<long long>();
    }
    if (it->is_number_float()) {
        const double value = it->get<double>();
        if (value == static_cast<double>(static_cast<long long>(value))) {
            return static_cast<long long>(value);
        }
        return std::nullopt;
    }
    if (it->is_string()) {
        if (const auto parsed = parseInt64(it->get<std::string>())) {
            return *parsed;
        }
    }
    return std::nullopt;
}

// Never fails on odd data: a missing or null member gives empty text, and a value that is not a
// string comes back as its JSON text.
std::string textOf(const Json& entry, const char* member) {
    if (!entry.is_object()) {
        return {};
    }
    const auto it = entry.find(member);
    if (it == entry.end() || it->is_null()) {
        return {};
    }
    return it->is_string() ? it->get<std::string>() : toJsonText(*it);
}

}  // namespace

Status checkDocRequest(const Json& request) {
    if (request.is_null()) {
        return {};
    }
    if (!request.is_object()) {
        return Failure{"文档列表请求必须是JSON对象"};
    }
    const auto list = request.find("filelist");
    if (list == request.end() || !list->is_array()) {
        return Failure{"文档列表请求缺少“filelist”数组"};
    }
    const auto index = indexOf(request);
    if (!index) {
        return Failure{"文档列表请求的“index”不是整数"};
    }
    // An empty list fails here as well, since even the default index 0 is not below size 0. The
    // size is cast so that both sides compare as signed numbers.
    if (*index < 0 || *index >= static_cast<long long>(list->size())) {
        return Failure{"文档列表请求的“index”（" + std::to_string(*index) +
                       "）超出文档列表范围（共" + std::to_string(list->size()) + "项）"};
    }
    return {};
}

std::string DocList::urlOf(const Json& entry) {
    return textOf(entry, "url");
}

// The pointer leads into m_data, so it is good only until the list is replaced or resized.
Json* DocList::entryAt(int index) {
    // The contains test must come first, because operator[] on a non-const object would insert a
    // missing "filelist" as null.
    if (!m_data.is_object() || !m_data.contains("filelist")) {
        return nullptr;
    }
    Json& list = m_data["filelist"];
    if (!list.is_array() || index < 0 || index >= static_cast<int>(list.size())) {
        return nullptr;
    }
    return &list[static_cast<std::size_t>(index)];
}

std::optional<std::string> DocList::setListData(Json request) {
    m_data = std::move(request);
    m_locked = false;
    if (m_data.is_null()) {
        m_selected = -1;
        m_currIndex = 0;
        return std::nullopt;
    }
    // The narrowing to int relies on checkDocRequest having held the index within the list.
    m_currIndex = static_cast<int>(indexOf(m_data).value_or(0));
    m_selected = m_currIndex;
    const Json* entry = entryAt(m_currIndex);
    return entry ? urlOf(*entry) : std::string();
}

std::vector<std::string> DocList::lines() const {
    std::vector<std::string> result;
    if (m_data.is_object() && m_data.contains("filelist") && m_data["filelist"].is_array()) {
        for (const Json& entry : m_data["filelist"]) {
            // An entry without a name still adds an empty line, which keeps line numbers equal to
            // entry indexes.
            result.push_back(textOf(entry, "docname"));
        }
    }
    return result;
}

Json DocList::currentEntry() const {
    if (m_data.is_object() && m_data.contains("filelist") && m_data["filelist"].is_array() &&
        m_currIndex >= 0 && m_currIndex < static_cast<int>(m_data["filelist"].size())) {
        return m_data["filelist"][static_cast<std::size_t>(m_currIndex)];
    }
    return Json::object();
}

// Both indexes move together, so closing up on this same line counts as no change.
void DocList::dropDown(int selectedLine) {
    m_selected = selectedLine;
    m_currIndex = selectedLine;
}

DocList::Switch DocList::closeUp(int selectedLine) {
    if (m_locked) {
        return {};  // the list cannot be used while the page is asked
    }
    m_selected = selectedLine;
    if (selectedLine == m_currIndex) {
        return {};
    }
    m_currIndex = selectedLine;
    Json* entry = entryAt(selectedLine);
    if (!entry) {
        return {};
    }
    // A non-empty address also proves that the entry is an object, so the members written below
    // can be added to it.
    const std::string url = urlOf(*entry);
    if (url.empty()) {
        Switch now;
        now.kind = Switch::LoadNow;
        now.url = afterGetFileUrl(*entry);
        return now;
    }
    (*entry)["index"] = selectedLine;
    (*entry)["_form"] = m_keyId;
    // Stays set until afterGetFileUrl or setListData clears it; until then closeUp returns before
    // touching the selection.
    m_locked = true;
    Switch ask;
    ask.kind = Switch::AskPage;
    ask.entry = *entry;
    return ask;
}

std::string DocList::afterGetFileUrl(const Json& answer) {
    m_locked = false;
    // With no entry on the selected line, as in an empty viewer where it is -1, the answer is not
    // stored but its address is still returned.
    if (Json* entry = entryAt(m_selected)) {
        *entry = answer;
    }
    return urlOf(answer);
}

}  // namespace kavrin
