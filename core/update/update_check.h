// One check for a new version: the manifest by a conditional GET, the package downloaded into
// the program's own folder (resumed where a torn download stopped), checked and unpacked beside
// the running version, and the outcome kept in the update state. Every refusal is a line on
// standard error with the reason, and the running version stays as it is.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/files/http_download.h"
#include "core/origin/dashboard_origin.h"
#include "core/update/dotted_version.h"

namespace kavrin::update {

inline constexpr const char* kKeysFolderName = "update-keys";
inline constexpr const char* kDownloadFolderName = "update";

struct UpdateSetup {
    std::filesystem::path installation;     // update-keys, the state, downloads and versions
    std::string serverOrigin;               // "<scheme>://<host>:<port>" of the dashboard's server
    std::string hxDeviceId;                 // places the PC in the staged rollout
    DottedVersion running;                  // the version the program runs now
    std::vector<std::string> programFiles;  // files every package must hold; empty: the default
    DownloadLimits limits;
    std::optional<Origin> dashboard;  // its certificate is accepted as in the browser windows
};

enum class CheckOutcome {
    NoKeys,         // no trusted key: the program never updates
    Unchanged,      // the server answered 304
    NothingNew,     // the offered version is not higher than the running or pending one
    NotYet,         // this PC's rollout position is not below "rollout"
    MarkedBad,      // the offered version failed its trial before
    RefusedBefore,  // this manifest's package was refused before
    Refused,        // the package (or the manifest) failed a check
    Interrupted,    // the transfer failed; the next check resumes it
    Staged,         // verified and unpacked, waiting to be run
};

const char* outcomeName(CheckOutcome outcome);

CheckOutcome checkForUpdate(const UpdateSetup& setup);

}  // namespace kavrin::update
