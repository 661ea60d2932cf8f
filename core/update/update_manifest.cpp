/*
 * Reads the update manifest and works out the addresses around it. parseManifest takes the members
 * one at a time and throws UpdateError at the first that is missing or malformed, so a returned
 * manifest has passed each check of form. Whether the signature fits is not decided here;
 * signedText only builds a text from the version, size and digest. resolveAddress completes a
 * package reference with the parts it lacks from a base address.
 */
#include "core/update/update_manifest.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/text/json_text.h"
#include "core/update/update_error.h"

namespace kavrin::update {

namespace {

constexpr std::size_t kSignatureBytes = 64;
constexpr std::size_t kSha256HexDigits = 64;

[[noreturn]] void refuse(const std::string& member, const std::string& what) {
    throw UpdateError("清单的 \"" + member + "\" " + what);
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isBase64Char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

// Standard base64 with padding; nothing when the text is not that.
std::optional<std::string> decodeBase64(const std::string& text) {
    if (text.empty() || text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::size_t padding = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '=') {
            // Padding may stand only in the last two places. "ab=c" gets past this test but fails
            // the next one, as a character follows the padding.
            if (i + 2 < text.size()) {
                return std::nullopt;
            }
            ++padding;
        } else if (padding > 0 || !isBase64Char(c)) {
            return std::nullopt;
        }
    }
    std::string bytes(text.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0) {
        return std::nullopt;
    }
    // The decoder counts padding as zero bytes: a 64-byte signature is 88 characters ending in two
    // "=", which gives 66 bytes, less 2.
    bytes.resize(static_cast<std::size_t>(n) - padding);
    return bytes;
}

// Returns a reference into `manifest` or to a shared null, so a missing member and an explicit
// null look alike. The reference holds only while `manifest` lives.
const Json& member(const Json& manifest, const char* name) {
    static const Json missing;
    const auto it = manifest.find(name);
    return it == manifest.end() ? missing : *it;
}

std::string textMember(const Json& manifest, const char* name) {
    const Json& value = member(manifest, name);
    if (value.is_null()) {
        refuse(name, "缺失");
    }
    if (!value.is_string()) {
        refuse(name, "应为字符串");
    }
    return value.get<std::string>();
}

}  // namespace

UpdateManifest parseManifest(const std::string& text) {
    const Json manifest = parseJsonOrNull(text);
    if (!manifest.is_object()) {
        throw UpdateError("清单不是 JSON 对象");
    }
    // The version is a placeholder until the real one is parsed; the rollout of 1.0 remains when
    // the member is absent, offering the version to everybody.
    UpdateManifest result{*DottedVersion::parse("0"), {}, 0, {}, {}, 1.0};

    const std::string version = textMember(manifest, "version");
    const auto parsed = DottedVersion::parse(version);
    if (!parsed) {
        refuse("version", "应为以点分隔的数字：" + version);
    }
    result.version = *parsed;

    result.package = textMember(manifest, "package");
    if (result.package.empty()) {
        refuse("package", "为空");
    }

    const Json& size = member(manifest, "size");
    if (size.is_null()) {
        refuse("size", "缺失");
    }
    // The second test admits a non-negative number held in a signed type; -1 and 5000.0 are both
    // refused.
    if (!size.is_number_unsigned() &&
        !(size.is_number_integer() && size.get<std::int64_t>() >= 0)) {
        refuse("size", "应为非负整数");
    }
    result.size = size.get<std::uint64_t>();

    result.sha256 = textMember(manifest, "sha256");
    if (result.sha256.size() != kSha256HexDigits ||
        !std::all_of(result.sha256.begin(), result.sha256.end(), isHexDigit)) {
        refuse("sha256", "应为 64 位十六进制数字");
    }

    const auto signature = decodeBase64(textMember(manifest, "signature"));
    if (!signature || signature->size() != kSignatureBytes) {
        refuse("signature", "应为 64 字节签名的 base64 文本");
    }
    result.signature = *signature;

    const Json& rollout = member(manifest, "rollout");
    if (!rollout.is_null()) {
        if (!rollout.is_number()) {
            refuse("rollout", "应为 0 到 1 之间的数");
        }
        result.rollout = rollout.get<double>();
        if (!std::isfinite(result.rollout) || result.rollout < 0.0 || result.rollout > 1.0) {
            refuse("rollout", "应为 0 到 1 之间的数");
        }
    }
    return result;
}

// The last line ends with a newline too. The digest goes in as the manifest spells it, upper or
// lower case, while the version goes in as the text of its parsed form.
std::string signedText(const UpdateManifest& manifest) {
    return manifest.version.text() + "\n" + std::to_string(manifest.size) + "\n" + manifest.sha256 +
           "\n";
}

std::string manifestAddress(const std::string& serverOrigin) {
    return serverOrigin + "/kavrin/update/manifest.json";
}

std::string resolveAddress(const std::string& base, const std::string& reference) {
    const auto schemeEnd = base.find("://");
    if (schemeEnd == std::string::npos) {
        throw UpdateError("地址无效：" + base);
    }
    const std::string scheme = base.substr(0, schemeEnd);
    // Starts behind "://", so that its slashes are not taken for the start of the path.
    const auto pathStart = base.find('/', schemeEnd + 3);
    const std::string origin = base.substr(0, pathStart);
    std::string path = pathStart == std::string::npos ? "/" : base.substr(pathStart);
    // With the query cut off, a slash inside it cannot pass for the end of the folder.
    path = path.substr(0, path.find_first_of("?#"));

    std::string resolved;
    if (reference.find("://") != std::string::npos &&
        reference.find("://") < reference.find_first_of("/?#")) {
        resolved = reference;
    } else if (reference.rfind("//", 0) == 0) {
        resolved = scheme + ":" + reference;
    } else if (reference.rfind("/", 0) == 0) {
        resolved = origin + reference;
    } else {
        // Base path /kavrin/update/manifest.json and reference "a.zip" give /kavrin/update/a.zip.
        resolved = origin + path.substr(0, path.rfind('/') + 1) + reference;
    }
    // Tested on the result, so a base of another scheme is refused as well as such a reference.
    if (resolved.rfind("http://", 0) != 0 && resolved.rfind("https://", 0) != 0) {
        throw UpdateError("更新包地址不是 http 或 https：" + reference);
    }
    return resolved;
}

}  // namespace kavrin::update
