// checkDocRequest and DocList with arbitrary requests: the input up to the first NUL is the
// request text, the bytes after it drive dropDown / closeUp / afterGetFileUrl and the readers.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/files/doc_list.h"
#include "core/text/json_text.h"
#include "fuzz_check.h"

using namespace kavrin;

namespace {

// Three of eight byte values give extreme or negative lines; the rest give -1 to count + 1, so
// both valid lines and those just outside are tried. With count = 2, byte 19 gives 2 % 5 - 1 = 1,
// the last valid line, and byte 39 gives 4 % 5 - 1 = 3.
int lineFrom(std::uint8_t byte, std::size_t count) {
    switch (byte % 8) {
        case 0:
            return INT_MIN;
        case 1:
            return INT_MAX;
        case 2:
            return -1;
        default:
            return static_cast<int>((byte / 8) % (count + 3)) - 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto cut = input.find('\0');
    const std::string text = input.substr(0, cut);
    // Without a NUL the whole input is the request and no operations run.
    const std::string ops = cut == std::string::npos ? std::string() : input.substr(cut + 1);

    const Json request = parseJsonOrNull(text);
    const Status usable = checkDocRequest(request);
    if (!usable) {
        // A refused request must come with a message, and goes no further.
        FUZZ_CHECK(!usable.error().empty());
        return 0;
    }
    DocList list("form-1");
    const auto first = list.setListData(request);
    // A null request may pass the check, but then setListData must return no value. Any other
    // accepted request gives one line per "filelist" entry and a current index within them, which
    // also means at least one line.
    FUZZ_CHECK(first.has_value() == !request.is_null());
    const std::size_t count = list.lines().size();
    if (!request.is_null()) {
        FUZZ_CHECK(count == request["filelist"].size());
        FUZZ_CHECK(list.currentIndex() >= 0 && list.currentIndex() < static_cast<int>(count));
    }
    FUZZ_CHECK(!list.locked());

    // Each operation takes two bytes, the kind and its operand; an odd last byte is ignored.
    // Writing k + 1 < size avoids the wrap-around that size - 1 would have on empty input.
    for (std::size_t k = 0; k + 1 < ops.size(); k += 2) {
        const std::uint8_t op = static_cast<std::uint8_t>(ops[k]);
        const int line = lineFrom(static_cast<std::uint8_t>(ops[k + 1]), count);
        switch (op % 5) {
            case 0:
                // Any line is taken as it is, even INT_MIN, so the operations that follow also
                // meet an index outside the list.
                list.dropDown(line);
                FUZZ_CHECK(list.selectedLine() == line && list.currentIndex() == line);
                break;
            case 1: {
                // Both are read before closeUp, which may change them. A locked list or an
                // unchanged line must lead to no switch.
                const bool wasLocked = list.locked();
                const int before = list.currentIndex();
                const auto change = list.closeUp(line);
                if (wasLocked || line == before) {
                    FUZZ_CHECK(change.kind == DocList::Switch::Nothing);
                }
                // Asking the page locks the list until afterGetFileUrl; the entry handed out
                // carries the line and the form, so the answer can be matched to them.
                if (change.kind == DocList::Switch::AskPage) {
                    FUZZ_CHECK(list.locked());
                    FUZZ_CHECK(change.entry.is_object());
                    FUZZ_CHECK(change.entry["index"] == line);
                    FUZZ_CHECK(change.entry["_form"] == "form-1");
                } else if (change.kind == DocList::Switch::LoadNow) {
                    FUZZ_CHECK(!list.locked());
                }
                if (!wasLocked) {
                    FUZZ_CHECK(list.selectedLine() == line);
                }
                break;
            }
            case 2: {
                // The page answers with the entry of the selected line, or with other JSON.
                Json answer = list.currentEntry();
                if (!answer.is_object()) {
                    answer = Json::object();
                }
                // The operand's low bit picks the answer: a "url" made of the raw bytes from this
                // operation onwards, or whatever the bytes after it parse to. Those bytes still
                // serve as later operations.
                if (ops[k + 1] & 1) {
                    answer["url"] = std::string(ops, k);
                } else {
                    answer = parseJsonOrNull(ops.substr(k + 2));
                }
                const std::string url = list.afterGetFileUrl(answer);
                // Whatever the answer was, even null, it must release the lock.
                FUZZ_CHECK(!list.locked());
                if (answer.is_object() && answer.contains("url") && answer["url"].is_string()) {
                    FUZZ_CHECK(url == answer["url"].get<std::string>());
                }
                break;
            }
            case 3: {
                // The current index may be out of range here; reading must still give a proper
                // JSON value and leave the lines alone.
                const Json entry = list.currentEntry();
                FUZZ_CHECK(!entry.is_discarded());
                FUZZ_CHECK(list.lines().size() == count);
                break;
            }
            default:
                (void)toJsonText(list.data());
                // The text is not compared with anything; the call just has to get through in
                // whatever state the operations left.
                break;
        }
    }
    return 0;
}
