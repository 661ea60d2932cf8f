// Taking a downloaded package: it is kept only when every check holds, and it is unpacked
// beside the running version, never over it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/update/dotted_version.h"
#include "core/update/trusted_keys.h"
#include "core/update/update_manifest.h"
#include "core/update/version_folder.h"

namespace kavrin::update {

// The program's own files that every package must hold at its top, besides VERSION.
std::vector<std::string> defaultProgramFiles();

struct StageRequest {
    const UpdateManifest& manifest;
    std::filesystem::path package;  // the downloaded zip archive
    const TrustedKeys& keys;
    DottedVersion running;           // the version the program runs now
    std::filesystem::path versions;  // the folder of unpacked versions
    std::vector<std::string> programFiles = defaultProgramFiles();
};

// Checks the package and unpacks it into `versions`/<version>, in this order: its size and
// SHA-256 match the manifest (one pass over the file); the signature over signedText verifies
// against one of the keys; the manifest's version is higher than the running one; every entry
// stays inside its folder; its VERSION equals the manifest's "version"; the program files are
// there. The archive is unpacked into a staging folder of its own that becomes
// `versions`/<version> only when all of this holds. Throws UpdateError with the reason;
// nothing is then left in `versions`. Returns the version's folder.
std::filesystem::path stagePackage(const StageRequest& request);

}  // namespace kavrin::update
