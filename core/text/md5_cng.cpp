// windows.h comes first: the other Windows headers rely on it.
#include <windows.h>

#include <bcrypt.h>

#include <stdexcept>

#include "core/text/md5_hex.h"

namespace kavrin {

namespace {

// Closes the provider when it leaves scope, on the throwing path as well; a handle that was never
// opened stays null and is skipped.
struct AlgorithmHandle {
    BCRYPT_ALG_HANDLE handle = nullptr;
    ~AlgorithmHandle() {
        if (handle) {
            BCryptCloseAlgorithmProvider(handle, 0);
        }
    }
};

struct HashHandle {
    BCRYPT_HASH_HANDLE handle = nullptr;
    ~HashHandle() {
        if (handle) {
            BCryptDestroyHash(handle);
        }
    }
};

// Success and informational status codes are not negative; warnings and errors are.
bool ok(NTSTATUS status) {
    return status >= 0;
}

}  // namespace

std::array<std::uint8_t, 16> md5Digest(const std::string& bytes) {
    AlgorithmHandle alg;
    // Declared after alg so that it is destroyed first: the hash has to go before its provider is
    // closed.
    HashHandle hash;
    std::array<std::uint8_t, 16> digest{};
    // The steps run in order and the first failure skips the rest, so no call receives a handle
    // that was not created.
    if (!ok(BCryptOpenAlgorithmProvider(&alg.handle, BCRYPT_MD5_ALGORITHM, nullptr, 0)) ||
        !ok(BCryptCreateHash(alg.handle, &hash.handle, nullptr, 0, nullptr, 0, 0)) ||
        !ok(BCryptHashData(hash.handle, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                           static_cast<ULONG>(bytes.size()), 0)) ||
        !ok(BCryptFinishHash(hash.handle, digest.data(), static_cast<ULONG>(digest.size()), 0))) {
        throw std::runtime_error("MD5 digest failed");
    }
    return digest;
}

}  // namespace kavrin
