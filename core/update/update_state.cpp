/*
 * Turns the updater's memory into one flat JSON object and back. Loading is lenient: a member that
 * is missing or of the wrong type becomes an empty text or list, and the rest is still used.
 * Saving writes the whole state and throws when that fails. The mark methods change only the
 * object in memory, so a change lasts beyond this run only after saveUpdateState.
 */
#include "core/update/update_state.h"

#include <algorithm>
#include <iostream>

#include "core/system/atomic_file.h"
#include "core/system/utf8_path.h"
#include "core/text/json_text.h"
#include "core/update/update_error.h"

namespace kavrin::update {

namespace {

// Old refusals are forgotten first; a manifest refused that long ago is fetched again anyway
// only when it changes.
constexpr std::size_t kKeptRefusals = 32;

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Checks the type first, because get would throw on a number or null.
std::string textOf(const Json& state, const char* name) {
    const auto it = state.find(name);
    return it != state.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Skips items that are not texts and keeps the order, on which markRefused relies to drop the
// oldest.
std::vector<std::string> listOf(const Json& state, const char* name) {
    std::vector<std::string> list;
    const auto it = state.find(name);
    if (it != state.end() && it->is_array()) {
        for (const auto& item : *it) {
            if (item.is_string()) {
                list.push_back(item.get<std::string>());
            }
        }
    }
    return list;
}

}  // namespace

bool UpdateState::isBad(const std::string& version) const {
    return contains(badVersions, version);
}

bool UpdateState::isRefused(const std::string& manifestDigest) const {
    return contains(refusedManifests, manifestDigest);
}

void UpdateState::markBad(const std::string& version) {
    if (!isBad(version)) {
        badVersions.push_back(version);
    }
}

void UpdateState::markRefused(const std::string& manifestDigest) {
    if (!isRefused(manifestDigest)) {
        refusedManifests.push_back(manifestDigest);
    }
    // One call adds at most one entry, so one erase restores the limit: the 33rd digest pushes out
    // the first. A digest already listed keeps its place and does not count as newer.
    if (refusedManifests.size() > kKeptRefusals) {
        refusedManifests.erase(refusedManifests.begin());
    }
}

UpdateState loadUpdateState(const std::filesystem::path& file) {
    UpdateState state;
    std::error_code error;
    const auto text = readRegularFile(file, error);
    if (!text) {
        if (error) {
            std::cerr << "HXKavrin: 无法读取更新状态 " << pathToUtf8(file) << "："
                      << error.message() << "\n";
        }
        return state;
    }
    const Json json = parseJsonOrNull(*text);
    // Valid JSON that is no object, such as [1], is turned away too, since the members are looked
    // up by name.
    if (!json.is_object()) {
        std::cerr << "HXKavrin: 更新状态 " << pathToUtf8(file) << " 无法读取，按空状态处理\n";
        return state;
    }
    state.etag = textOf(json, "etag");
    state.lastModified = textOf(json, "lastModified");
    state.refusedManifests = listOf(json, "refusedManifests");
    state.badVersions = listOf(json, "badVersions");
    state.pending = textOf(json, "pending");
    state.current = textOf(json, "current");
    state.previous = textOf(json, "previous");
    state.trial = textOf(json, "trial");
    state.download = textOf(json, "download");
    return state;
}

void saveUpdateState(const std::filesystem::path& file, const UpdateState& state) {
    // The names must match those in loadUpdateState, or a member comes back empty.
    Json json = Json::object();
    json["etag"] = state.etag;
    json["lastModified"] = state.lastModified;
    json["refusedManifests"] = state.refusedManifests;
    json["badVersions"] = state.badVersions;
    json["pending"] = state.pending;
    json["current"] = state.current;
    json["previous"] = state.previous;
    json["trial"] = state.trial;
    json["download"] = state.download;
    if (const std::error_code error = writeFileAtomically(file, toJsonText(json))) {
        throw UpdateError("无法保存更新状态 " + pathToUtf8(file) + "：" + error.message());
    }
}

}  // namespace kavrin::update
