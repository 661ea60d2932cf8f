// What the updater remembers between runs, in the file update-state.json of the program's own
// folder: the manifest's validators for the conditional GET, the manifests whose version was
// refused, the versions marked bad, the verified version waiting to be run, and the version
// tried, run and kept by the watchman.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kavrin::update {

inline constexpr const char* kStateFileName = "update-state.json";

struct UpdateState {
    std::string etag;                           // of the manifest last handled to the end
    std::string lastModified;                   // of the same
    std::vector<std::string> refusedManifests;  // SHA-256 of manifests whose package was refused
    std::vector<std::string> badVersions;       // never tried again
    std::string pending;                        // verified and unpacked, not yet run
    std::string current;   // the version the program runs (empty: the installed files)
    std::string previous;  // the version to go back to from a trial
    std::string trial;     // being tried; goes back to `previous` if it fails
    std::string download;  // SHA-256 of the manifest the partial package belongs to

    bool isBad(const std::string& version) const;
    bool isRefused(const std::string& manifestDigest) const;
    void markBad(const std::string& version);
    void markRefused(const std::string& manifestDigest);
};

// The state kept in `file`; a missing file is an empty state, and a file that cannot be read as
// one is reported on standard error and read as an empty state, so a torn file never blocks
// updates for good.
UpdateState loadUpdateState(const std::filesystem::path& file);

// Replaces the file's content at once (written beside it, then renamed). Throws UpdateError.
void saveUpdateState(const std::filesystem::path& file, const UpdateState& state);

}  // namespace kavrin::update
