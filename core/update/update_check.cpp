/*
 * Runs one update check, from loading the public keys to a staged version. The manifest is fetched
 * first, and its SHA-256 identifies the offer from then on: it marks a refused manifest and ties a
 * partly downloaded package to it. The cheap reasons to stop come before the package is downloaded
 * and unpacked. An offer that was dealt with saves the answer's validators; an interrupted one
 * does not, so the next check receives the manifest again and can resume. The state file is read
 * again before each write, because the watchman changes it too.
 */
#include "core/update/update_check.h"

#include <cstdio>
#include <fstream>
#include <iostream>

#include "core/system/utf8_path.h"
#include "core/update/package_digest.h"
#include "core/update/package_stage.h"
#include "core/update/release_switch.h"
#include "core/update/rollout.h"
#include "core/update/trusted_keys.h"
#include "core/update/update_error.h"
#include "core/update/update_http.h"
#include "core/update/update_manifest.h"
#include "core/update/update_state.h"

namespace kavrin::update {

namespace {

// A longer manifest makes the sink return false, which ends the transfer and counts as
// interrupted.
constexpr std::size_t kMaxManifestBytes = 64 * 1024;

void say(const std::string& line) {
    std::cerr << "HXKavrin: " << line << "\n";
}

struct FetchedManifest {
    HttpAnswer answer;
    std::string body;
};

FetchedManifest fetchManifest(const UpdateSetup& setup, const std::string& url,
                              const UpdateState& state) {
    std::vector<std::string> headers;
    if (!state.etag.empty()) {
        headers.push_back("If-None-Match: " + state.etag);
    }
    if (!state.lastModified.empty()) {
        headers.push_back("If-Modified-Since: " + state.lastModified);
    }
    FetchedManifest fetched;
    fetched.answer = httpGet(
        url, headers,
        [&](const HttpAnswer&, const char* data, std::size_t size) {
            fetched.body.append(data, size);
            return fetched.body.size() <= kMaxManifestBytes;
        },
        setup.limits, setup.dashboard);
    return fetched;
}

// Fetches the package into `file`: the rest of it with a range request when a part is there
// (a 206 answer continues the file), the whole otherwise (any other answer starts it again).
void fetchPackage(const UpdateSetup& setup, const std::string& url,
                  const std::filesystem::path& file, bool resume) {
    std::error_code error;
    // file_size fails when no part exists and then returns the largest value, hence the reset to 0
    // below.
    std::uint64_t have = resume ? std::filesystem::file_size(file, error) : 0;
    if (error) {
        have = 0;
    }
    std::vector<std::string> headers;
    if (have > 0) {
        headers.push_back("Range: bytes=" + std::to_string(have) + "-");
    }
    // The closing dash matters: with 1000 bytes on disk, "bytes 1000-4999/5000" fits and a range
    // from 10000 does not.
    const std::string continuation = "bytes " + std::to_string(have) + "-";
    std::ofstream out;
    // Opening waits for the first piece of the body, when the answer tells whether to append or to
    // truncate. An answer such as 404 never reaches the sink, so the part on disk survives it.
    const auto open = [&](const HttpAnswer& answer) {
        const bool continues =
            answer.status == 206 && have > 0 && answer.contentRange.rfind(continuation, 0) == 0;
        if (answer.status == 206 && !continues) {
            return false;  // a range the file cannot continue
        }
        out.open(file, std::ios::binary | (continues ? std::ios::app : std::ios::trunc));
        return static_cast<bool>(out);
    };
    const HttpAnswer answer = httpGet(
        url, headers,
        [&](const HttpAnswer& answer, const char* data, std::size_t size) {
            if (!out.is_open() && !open(answer)) {
                return false;
            }
            out.write(data, static_cast<std::streamsize>(size));
            return static_cast<bool>(out);
        },
        setup.limits, setup.dashboard);
    if (answer.status == 416) {
        // The part is as long as the package or longer: the next check starts again.
        out.close();
        // The remembered digest stays in the state, but with the file gone the next check finds no
        // size and asks for the whole package.
        std::filesystem::remove(file, error);
        throw UpdateError("续传范围无效，下次重新下载");
    }
    if (answer.status != 200 && answer.status != 206) {
        throw UpdateError("HTTP " + std::to_string(answer.status));
    }
    if (!out.is_open() && !open(answer)) {
        throw UpdateError("无法写入更新包 " + pathToUtf8(file));
    }
    // Closing flushes the last buffered bytes, so a full disk may show only now; hence the test
    // after it.
    out.close();
    if (!out) {
        throw UpdateError("无法写入更新包 " + pathToUtf8(file));
    }
}

}  // namespace

// No default case, so a compiler can warn about an outcome added without a name.
const char* outcomeName(CheckOutcome outcome) {
    switch (outcome) {
        case CheckOutcome::NoKeys:
            return "no-keys";
        case CheckOutcome::Unchanged:
            return "unchanged";
        case CheckOutcome::NothingNew:
            return "nothing-new";
        case CheckOutcome::NotYet:
            return "not-yet";
        case CheckOutcome::MarkedBad:
            return "marked-bad";
        case CheckOutcome::RefusedBefore:
            return "refused-before";
        case CheckOutcome::Refused:
            return "refused";
        case CheckOutcome::Interrupted:
            return "interrupted";
        case CheckOutcome::Staged:
            return "staged";
    }
    return "?";
}

CheckOutcome checkForUpdate(const UpdateSetup& setup) {
    const std::filesystem::path stateFile = setup.installation / kStateFileName;
    const TrustedKeys keys = TrustedKeys::load(setup.installation / kKeysFolderName);
    if (keys.empty()) {
        return CheckOutcome::NoKeys;
    }
    UpdateState state = loadUpdateState(stateFile);
    const std::string manifestUrl = manifestAddress(setup.serverOrigin);

    // Keeps the validators, so that an unchanged manifest costs a 304 from now on.
    const auto settle = [&](const HttpAnswer& answer, CheckOutcome outcome,
                            const std::string& refusedDigest = {}) {
        // Other fields come from the file as it is now; only the validators, a refusal, `pending`
        // and `download` are written over. The last two must therefore be set in `state` before
        // this is called.
        UpdateState fresh = loadUpdateState(stateFile);
        fresh.etag = answer.etag;
        fresh.lastModified = answer.lastModified;
        if (!refusedDigest.empty()) {
            fresh.markRefused(refusedDigest);
        }
        fresh.pending = state.pending;
        fresh.download = state.download;
        saveUpdateState(stateFile, fresh);
        return outcome;
    };

    FetchedManifest fetched;
    try {
        fetched = fetchManifest(setup, manifestUrl, state);
    } catch (const UpdateError& failure) {
        say(std::string("无法获取更新清单：") + failure.what());
        return CheckOutcome::Interrupted;
    }
    if (fetched.answer.status == 304) {
        return CheckOutcome::Unchanged;
    }
    if (fetched.answer.status != 200) {
        say("无法获取更新清单：HTTP " + std::to_string(fetched.answer.status));
        return CheckOutcome::Interrupted;
    }
    // Taken over the raw bytes, so any edit of the manifest, even of its spacing, makes a new
    // offer: an earlier refusal no longer applies and a part download is dropped.
    const std::string digest = sha256Hex(fetched.body);
    if (state.isRefused(digest)) {
        return settle(fetched.answer, CheckOutcome::RefusedBefore);
    }

    std::optional<UpdateManifest> manifest;
    try {
        manifest = parseManifest(fetched.body);
    } catch (const UpdateError& failure) {
        say(std::string("更新被拒绝：") + failure.what());
        return settle(fetched.answer, CheckOutcome::Refused, digest);
    }
    const std::string offered = manifest->version.text();
    if (state.isBad(offered)) {
        return settle(fetched.answer, CheckOutcome::MarkedBad);
    }
    const auto pending = DottedVersion::parse(state.pending);
    // Running 1.4 with 1.6 pending, an offer of 1.5 or 1.6 ends here and 1.7 goes on.
    if (manifest->version <= setup.running || (pending && manifest->version <= *pending)) {
        return settle(fetched.answer, CheckOutcome::NothingNew);
    }
    if (!takesRollout(rolloutPosition(setup.hxDeviceId), manifest->rollout)) {
        // The validators can be saved here too: the position is fixed by the device id, so it
        // takes a changed manifest to alter the answer.
        return settle(fetched.answer, CheckOutcome::NotYet);
    }

    const std::filesystem::path downloads = setup.installation / kDownloadFolderName;
    std::error_code error;
    std::filesystem::create_directories(downloads, error);
    const std::filesystem::path packageFile = downloads / "package.zip";
    const bool resume = state.download == digest;
    if (!resume) {
        // The old part goes before the new digest is saved; the other way round, a stop in between
        // would leave the old bytes to be continued as the new package.
        std::filesystem::remove(packageFile, error);
        state.download = digest;
        UpdateState fresh = loadUpdateState(stateFile);
        fresh.download = digest;
        // Saved ahead of the transfer, so that a torn download is recognised at the next check.
        saveUpdateState(stateFile, fresh);
    }

    std::string packageUrl;
    try {
        packageUrl = resolveAddress(manifestUrl, manifest->package);
        fetchPackage(setup, packageUrl, packageFile, resume);
    } catch (const UpdateError& failure) {
        say("更新包下载中断（下次检查时继续）：" + std::string(failure.what()));
        return CheckOutcome::Interrupted;
    }

    std::filesystem::path staged;
    try {
        StageRequest request{*manifest, packageFile, keys, setup.running,
                             setup.installation / kVersionsFolderName};
        if (!setup.programFiles.empty()) {
            request.programFiles = setup.programFiles;
        }
        staged = stagePackage(request);
    } catch (const UpdateError& failure) {
        say("更新到版本 " + offered + " 被拒绝：" + failure.what());
        // The file and its resume mark go together, and the recorded refusal keeps the same
        // manifest from being downloaded for again.
        std::filesystem::remove(packageFile, error);
        state.download.clear();
        return settle(fetched.answer, CheckOutcome::Refused, digest);
    }
    std::filesystem::remove(packageFile, error);
    state.download.clear();
    // Set only once staging has succeeded; settle then writes it to the state file.
    state.pending = offered;
    say("版本 " + offered + " 已验证并解压到 " + pathToUtf8(staged) + "，将在空闲时或下次启动时使用");
    return settle(fetched.answer, CheckOutcome::Staged);
}

}  // namespace kavrin::update
