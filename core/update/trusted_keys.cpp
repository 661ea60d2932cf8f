/*
 * Loads Ed25519 public keys from a folder and checks signatures against them. Each file is parsed
 * through an in-memory BIO, and only keys of the right type join the set. A message passes as soon
 * as one key verifies it, so an empty set verifies nothing.
 */
#include "core/update/trusted_keys.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <iostream>

#include "core/system/atomic_file.h"
#include "core/system/utf8_path.h"

namespace kavrin::update {

namespace {

struct BioDeleter {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct VerifyContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

struct TrustedKeys::Key {
    struct Deleter {
        void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    };
    std::unique_ptr<EVP_PKEY, Deleter> key;
};

// These are defined here because destroying the vector's unique_ptr elements needs Key as a
// complete type, which the header only declares.
TrustedKeys::TrustedKeys() = default;
TrustedKeys::~TrustedKeys() = default;
TrustedKeys::TrustedKeys(TrustedKeys&&) noexcept = default;
TrustedKeys& TrustedKeys::operator=(TrustedKeys&&) noexcept = default;

TrustedKeys TrustedKeys::load(const std::filesystem::path& folder) {
    TrustedKeys keys;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error) {
        return keys;
    }
    for (const auto& entry : it) {
        std::error_code ignored;
        if (!entry.is_regular_file(ignored)) {
            continue;
        }
        std::error_code readError;
        const std::string text = readWholeFile(entry.path(), readError);
        // The BIO reads straight from `text` without copying it, so `text` has to outlive it.
        // After a read error it stays null and the file is skipped below.
        std::unique_ptr<BIO, BioDeleter> bio(
            readError ? nullptr : BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
        EVP_PKEY* key = bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr;
        auto owned = std::make_unique<Key>();
        // Owned before the type check, so that a key of another type, RSA for one, is freed on the
        // skip.
        owned->key.reset(key);
        if (!key || EVP_PKEY_get_base_id(key) != EVP_PKEY_ED25519) {
            std::cerr << "HXKavrin: 更新密钥 " << pathToUtf8(entry.path())
                      << " 不是 Ed25519 公钥（PEM \"PUBLIC KEY\"），已忽略\n";
            continue;
        }
        keys.m_keys.push_back(std::move(owned));
    }
    return keys;
}

bool TrustedKeys::verifies(const std::string& message, const std::string& signature) const {
    for (const auto& key : m_keys) {
        std::unique_ptr<EVP_MD_CTX, VerifyContextDeleter> context(EVP_MD_CTX_new());
        // Ed25519 does its own hashing, so no digest is named and the message is passed in one
        // call.
        if (!context ||
            EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key->key.get()) != 1) {
            continue;
        }
        if (EVP_DigestVerify(
                context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                signature.size(), reinterpret_cast<const unsigned char*>(message.data()),
                message.size()) == 1) {
            return true;
        }
    }
    return false;
}

}  // namespace kavrin::update
