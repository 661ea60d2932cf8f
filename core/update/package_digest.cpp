/*
 * Computes SHA-256 with OpenSSL, for a file or for text in memory. digestFile feeds each block to
 * the hash and adds its length to the size in the same loop, so both results describe the same
 * bytes. A Sha256 object takes data through add and then one call of hex, which finishes the
 * context.
 */
#include "core/update/package_digest.h"

#include <openssl/evp.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "core/system/utf8_path.h"
#include "core/update/update_error.h"

namespace kavrin::update {

namespace {

constexpr std::size_t kReadBlock = 1u << 20;

struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct FileCloser {
    // unique_ptr does not call its deleter for null, so a failed open never reaches fclose.
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// SHA-256 fed piece by piece.
class Sha256 {
public:
    Sha256() : m_context(EVP_MD_CTX_new()) {
        if (!m_context || EVP_DigestInit_ex(m_context.get(), EVP_sha256(), nullptr) != 1) {
            throw UpdateError("无法初始化 SHA-256");
        }
    }
    void add(const void* data, std::size_t size) { EVP_DigestUpdate(m_context.get(), data, size); }
    std::string hex() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(m_context.get(), digest, &length);
        static const char kDigits[] = "0123456789abcdef";
        std::string text;
        for (unsigned int i = 0; i < length; ++i) {
            // High half first: the byte 0xA7 becomes "a7".
            text += kDigits[digest[i] >> 4];
            text += kDigits[digest[i] & 15];
        }
        return text;
    }

private:
    std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> m_context;
};

std::FILE* openForReading(const std::filesystem::path& file) {
#ifdef _WIN32
    // Paths are wide on Windows, and the wide call avoids a lossy trip through the ANSI code page.
    // Binary mode matters too: newline translation would change both size and hash.
    return _wfopen(file.c_str(), L"rb");
#else
    return std::fopen(file.c_str(), "rb");
#endif
}

}  // namespace

FileDigest digestFile(const std::filesystem::path& file) {
    std::unique_ptr<std::FILE, FileCloser> in(openForReading(file));
    if (!in) {
        throw UpdateError("无法读取更新包 " + pathToUtf8(file));
    }
    Sha256 sha;
    FileDigest result;
    std::vector<char> buffer(kReadBlock);
    for (;;) {
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), in.get());
        if (n > 0) {
            sha.add(buffer.data(), n);
            result.size += n;
        }
        // A short read means the end or an error, and ferror tells them apart. A file of exactly
        // one block takes a second read that returns 0.
        if (n < buffer.size()) {
            if (std::ferror(in.get())) {
                throw UpdateError("读取更新包失败 " + pathToUtf8(file));
            }
            break;
        }
    }
    result.sha256 = sha.hex();
    return result;
}

std::string sha256Hex(const std::string& bytes) {
    Sha256 sha;
    sha.add(bytes.data(), bytes.size());
    return sha.hex();
}

}  // namespace kavrin::update
