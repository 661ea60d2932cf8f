// Signed update packages made by the test itself: an Ed25519 key pair, zip packages with the
// program's files, and manifests signed over the package.
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/system/utf8_path.h"
#include "core/text/json_text.h"
#include "core/update/package_digest.h"

namespace kavrin::test {

// Makes everything an update test needs to stand in for a publisher, without key files or
// ready-made archives. A SigningKey generates a fresh key pair when constructed, writeZip turns a
// map of names and contents into an archive, and signedManifest digests that archive and signs the
// result. The archive must therefore be complete on disk before signedManifest is called, and
// changing it afterwards makes the manifest's size, digest and signature stale.
class SigningKey {
public:
    SigningKey() {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY* key = nullptr;
        // The checks run left to right, so keygen is reached only with an initialised context. It
        // allocates the key itself because the pointer starts out null.
        if (!context || EVP_PKEY_keygen_init(context) != 1 || EVP_PKEY_keygen(context, &key) != 1) {
            throw std::runtime_error("no Ed25519 key");
        }
        EVP_PKEY_CTX_free(context);
        m_key.reset(key);
    }

    std::string publicPem() const {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(bio, m_key.get());
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        // The memory BIO still owns the bytes behind the pointer, so they are copied into the
        // string before BIO_free releases them.
        std::string pem(data, static_cast<std::size_t>(size));
        BIO_free(bio);
        return pem;
    }

    void writePublicKey(const std::filesystem::path& file) const {
        std::filesystem::create_directories(file.parent_path());
        // Binary mode keeps the PEM's line ends as they are on Windows too.
        std::ofstream(file, std::ios::binary) << publicPem();
    }

    std::string sign(const std::string& message) const {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        unsigned char signature[64];
        std::size_t length = sizeof signature;
        // Ed25519 hashes internally, so the digest type must be null and the message goes through
        // the one-shot EVP_DigestSign. The length goes in as the buffer size and comes back as the
        // signature's size, 64 bytes.
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key.get());
        EVP_DigestSign(context, signature, &length,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size());
        EVP_MD_CTX_free(context);
        return std::string(reinterpret_cast<char*>(signature), length);
    }

private:
    struct Deleter {
        void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    };
    std::unique_ptr<EVP_PKEY, Deleter> m_key;
};

inline std::string base64(const std::string& bytes) {
    // Each started group of three bytes becomes four characters, and EVP_EncodeBlock adds a NUL.
    // For a 64-byte signature that is 4 * 22 + 1 = 89, and the resize below cuts it to 88.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(n));
    return text;
}

// The program's files of a package of `version`, as name and content.
inline std::map<std::string, std::string> programFiles(const std::string& version) {
#ifdef _WIN32
    const std::string program = "HXKavrin.exe";
#else
    const std::string program = "HXKavrin";
#endif
    return {
        {program, "program " + version}, {"VERSION", version + "\n"}, {"locales/zh-CN.pak", "pak"}};
}

// Writes a zip archive with the given entries (stored as named, unchecked).
inline void writeZip(const std::filesystem::path& file,
                     const std::map<std::string, std::string>& entries) {
    int code = 0;
    zip_t* zip = zip_open(pathToUtf8(file).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip) {
        throw std::runtime_error("cannot create zip");
    }
    for (const auto& [name, content] : entries) {
        // libzip reads the buffer only in zip_close, after this loop, and releases it with free().
        // It therefore needs a malloc copy; the extra byte keeps the allocation non-zero for empty
        // content.
        char* copy = static_cast<char*>(std::malloc(content.size() + 1));
        std::memcpy(copy, content.data(), content.size());
        zip_source_t* source = zip_source_buffer(zip, copy, content.size(), 1);
        zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    }
    if (zip_close(zip) != 0) {
        // A failed zip_close leaves the archive open, so it has to be discarded.
        zip_discard(zip);
        throw std::runtime_error("cannot write zip");
    }
}

struct ManifestFields {
    std::string version;
    std::string package = "package.zip";
    double rollout = 1.0;
};

// The manifest of `package` signed with `key` over the version, size and SHA-256 it states.
inline Json signedManifest(const std::filesystem::path& package, const SigningKey& key,
                           const ManifestFields& fields) {
    const update::FileDigest digest = update::digestFile(package);
    Json manifest = Json::object();
    manifest["version"] = fields.version;
    manifest["package"] = fields.package;
    manifest["size"] = digest.size;
    manifest["sha256"] = digest.sha256;
    // Version, decimal size and hex digest, each ended by a newline, must match byte for byte what
    // signedText builds for the same manifest.
    manifest["signature"] = base64(key.sign(fields.version + "\n" + std::to_string(digest.size) +
                                            "\n" + digest.sha256 + "\n"));
    manifest["rollout"] = fields.rollout;
    return manifest;
}

// Reads the bytes unchanged; a file that cannot be opened gives an empty string.
inline std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace kavrin::test
