#include <dlfcn.h>
#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

#include "core/text/md5_hex.h"

namespace kavrin {

namespace {

// OpenSSL's digest functions, looked up at the first digest: the program does not link the
// library, which would cost every start its loading while most runs compute no digest.
struct Crypto {
    decltype(&::EVP_MD_CTX_new) ctxNew = nullptr;
    decltype(&::EVP_MD_CTX_free) ctxFree = nullptr;
    decltype(&::EVP_md5) md5 = nullptr;
    decltype(&::EVP_DigestInit_ex) init = nullptr;
    decltype(&::EVP_DigestUpdate) update = nullptr;
    decltype(&::EVP_DigestFinal_ex) final = nullptr;
    std::string error;

    bool complete() const { return ctxNew && ctxFree && md5 && init && update && final; }
};

// The library's ABI name, the one the headers above belong to.
constexpr const char* kCryptoLibraryName = "libcrypto.so.3";

template <typename Function>
void find(void* handle, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(handle, name));
}

Crypto openCrypto() {
    Crypto crypto;
    // Kept for the rest of the process, as a linked library would be.
    void* handle = ::dlopen(kCryptoLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* message = ::dlerror();
        crypto.error = message ? message : kCryptoLibraryName;
        return crypto;
    }
    find(handle, "EVP_MD_CTX_new", crypto.ctxNew);
    find(handle, "EVP_MD_CTX_free", crypto.ctxFree);
    find(handle, "EVP_md5", crypto.md5);
    find(handle, "EVP_DigestInit_ex", crypto.init);
    find(handle, "EVP_DigestUpdate", crypto.update);
    find(handle, "EVP_DigestFinal_ex", crypto.final);
    if (!crypto.complete()) {
        crypto.error = std::string(kCryptoLibraryName) + " 缺少 MD5 所需的函数";
    }
    return crypto;
}

const Crypto& crypto() {
    static const Crypto library = openCrypto();  // thread-safe, once
    return library;
}

}  // namespace

std::array<std::uint8_t, 16> md5Digest(const std::string& bytes) {
    const Crypto& c = crypto();
    if (!c.complete()) {
        throw std::runtime_error("MD5 digest failed: " + c.error);
    }
    std::unique_ptr<EVP_MD_CTX, decltype(c.ctxFree)> ctx(c.ctxNew(), c.ctxFree);
    std::array<std::uint8_t, 16> digest{};
    unsigned int length = 0;
    if (!ctx || c.init(ctx.get(), c.md5(), nullptr) != 1 ||
        c.update(ctx.get(), bytes.data(), bytes.size()) != 1 ||
        c.final(ctx.get(), digest.data(), &length) != 1 || length != digest.size()) {
        throw std::runtime_error("MD5 digest failed");
    }
    return digest;
}

}  // namespace kavrin
