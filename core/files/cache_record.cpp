/*
 * Turns an answer's caching headers into a record of validators and a freshness limit, and keeps
 * it as JSON in a file beside the cached document. The Cache-Control text is lowered once in
 * fromAnswer, and the two search helpers rely on that. Reading and writing go through the same
 * path rule and the same JSON keys, so a key changed in one must change in the other.
 */
#include "core/files/cache_record.h"

#include <chrono>

#include "core/system/atomic_file.h"
#include "core/text/ascii_case.h"
#include "core/text/json_text.h"

namespace kavrin {

namespace {

// The value of `max-age=N` in a lower-case Cache-Control text, or nothing.
std::optional<std::int64_t> maxAgeOf(const std::string& control) {
    // For "public, max-age=600" the name is found at 8 after a blank, "=" at 15, and the digits
    // give 600. An occurrence without "=" or digits is passed over and the search goes on.
    for (std::size_t at = control.find("max-age"); at != std::string::npos;
         at = control.find("max-age", at + 1)) {
        // "s-maxage" is for shared caches; only a directive of its own counts.
        if (at > 0 && control[at - 1] != ' ' && control[at - 1] != ',') {
            continue;
        }
        std::size_t digits = control.find_first_not_of(" ", at + 7);
        if (digits == std::string::npos || control[digits] != '=') {
            continue;
        }
        digits = control.find_first_not_of(" \"", digits + 1);
        std::int64_t value = 0;
        bool any = false;
        for (; digits < control.size() && control[digits] >= '0' && control[digits] <= '9';
             ++digits) {
            // Capping at 2^40 after each digit keeps the next multiplication by ten, and the later
            // sum with the current time, within 64 bits.
            value = std::min<std::int64_t>(value * 10 + (control[digits] - '0'), 1ll << 40);
            any = true;
        }
        if (any) {
            return value;
        }
    }
    return std::nullopt;
}

// Matches whole directives only: the name must stand between the text's ends, blanks or commas, or
// be followed by "=", so `no-cache="x"` counts too. `name` must be lower case.
bool hasDirective(const std::string& control, const std::string& name) {
    for (std::size_t at = control.find(name); at != std::string::npos;
         at = control.find(name, at + 1)) {
        const bool starts = at == 0 || control[at - 1] == ' ' || control[at - 1] == ',';
        const std::size_t end = at + name.size();
        const bool ends = end == control.size() || control[end] == ' ' || control[end] == ',' ||
                          control[end] == '=';
        if (starts && ends) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Wall-clock time, because freshUntil is stored and compared again in later runs; a steady clock's
// values would mean nothing there.
std::int64_t secondsNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::optional<CacheRecord> CacheRecord::fromAnswer(const ResponseFacts& facts, std::int64_t now) {
    const std::string control = asciiLowered(facts.cacheControl);
    const auto maxAge = maxAgeOf(control);
    const bool noCache = hasDirective(control, "no-cache");
    const bool changeable = noCache || maxAge || hasDirective(control, "must-revalidate");
    if (!changeable || (facts.etag.empty() && facts.lastModified.empty())) {
        return std::nullopt;
    }
    CacheRecord record;
    record.validators = {facts.etag, facts.lastModified};
    // no-cache outweighs max-age. With now at 1000, max-age=600 gives 1600, while max-age=0 gives
    // 1000, which isFresh already counts as stale; must-revalidate alone gives 0.
    record.freshUntil = !noCache && maxAge ? now + *maxAge : 0;
    return record;
}

std::filesystem::path CacheRecord::pathFor(const std::filesystem::path& document) {
    std::filesystem::path path = document;
    // += appends to the file name without a separator: "a.pdf" becomes "a.pdf.http".
    path += ".http";
    return path;
}

std::optional<CacheRecord> CacheRecord::read(const std::filesystem::path& document, bool& present) {
    std::error_code error;
    const auto text = readRegularFile(pathFor(document), error);
    // Set apart from the result: a record file that holds broken JSON returns nothing but still
    // counts as present.
    present = text.has_value() || error;
    if (!text) {
        return std::nullopt;
    }
    const Json json = parseJsonOrNull(*text);
    if (!json.is_object()) {
        return std::nullopt;
    }
    CacheRecord record;
    record.validators.etag = json.value("etag", "");
    record.validators.lastModified = json.value("lastModified", "");
    record.freshUntil = json.value("freshUntil", std::int64_t{0});
    // Absent keys fall back to the defaults of a new record, so the revision starts at 1.
    record.revision = json.value("revision", std::int64_t{1});
    if (const auto copies = json.find("copies"); copies != json.end() && copies->is_object()) {
        for (const auto& [name, revision] : copies->items()) {
            // An entry that is not an integer is left out without rejecting the rest of the
            // record.
            if (revision.is_number_integer()) {
                record.copies[name] = revision.get<std::int64_t>();
            }
        }
    }
    return record;
}

Status CacheRecord::write(const std::filesystem::path& document) const {
    Json json = {{"etag", validators.etag},
                 {"lastModified", validators.lastModified},
                 {"freshUntil", freshUntil},
                 {"revision", revision},
                 {"copies", Json::object()}};
    for (const auto& [name, made] : copies) {
        json["copies"][name] = made;
    }
    const std::error_code error = writeFileAtomically(pathFor(document), toJsonText(json));
    if (error) {
        return Failure{"无法保存缓存记录：" + error.message()};
    }
    return {};
}

void CacheRecord::remove(const std::filesystem::path& document) {
    std::error_code ignored;
    std::filesystem::remove(pathFor(document), ignored);
}

}  // namespace kavrin
