// The manifest the dashboard's server publishes at /kavrin/update/manifest.json: which version
// it offers, where the package lies, what the package must be, and to which share of the PCs.
#pragma once

#include <cstdint>
#include <string>

#include "core/update/dotted_version.h"

namespace kavrin::update {

struct UpdateManifest {
    DottedVersion version;
    std::string package;  // the package's address as written, relative to the manifest
    std::uint64_t size = 0;
    std::string sha256;     // 64 hexadecimal digits, as written
    std::string signature;  // the 64 bytes of the Ed25519 signature
    double rollout = 1.0;   // 0 to 1
};

// Reads the manifest's text. Throws UpdateError naming the first member that is missing or
// wrong: "version" (dotted numbers), "package" (a non-empty text), "size" (a whole number of
// bytes), "sha256" (64 hexadecimal digits), "signature" (base64 of 64 bytes), "rollout" (a
// number from 0 to 1, 1 when missing). Other members are ignored.
UpdateManifest parseManifest(const std::string& text);

// The text the signature covers: the version, the size in decimal and the SHA-256 in
// hexadecimal as the manifest writes them, each followed by a line feed.
std::string signedText(const UpdateManifest& manifest);

// The manifest's address on the dashboard's server "<scheme>://<host>:<port>".
std::string manifestAddress(const std::string& serverOrigin);

// The address of `reference` (absolute, scheme-relative "//host/x", host-relative "/x" or
// relative "x") read against the address `base`. Throws UpdateError for an address that is not
// http or https.
std::string resolveAddress(const std::string& base, const std::string& reference);

}  // namespace kavrin::update
