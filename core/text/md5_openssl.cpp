#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

#include "core/text/md5_hex.h"

namespace kavrin {

std::array<std::uint8_t, 16> md5Digest(const std::string& bytes) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::array<std::uint8_t, 16> digest{};
    unsigned int length = 0;
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1 || length != digest.size()) {
        throw std::runtime_error("MD5 digest failed");
    }
    return digest;
}

}  // namespace kavrin
