// Text digest: MD5 over one byte per UTF-16 code unit (the unit itself below 128, "?"
// otherwise), as 32 upper-case hexadecimal digits.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kavrin {

std::string md5Hex(const std::string& utf8Text);

// MD5 over the bytes themselves (a UTF-8 text as it is), in the same form as md5Hex. For an
// ASCII text both digests are the same.
std::string md5HexOfBytes(const std::string& bytes);

// The raw MD5 digest of bytes (OpenSSL on POSIX systems, CNG on Windows).
std::array<std::uint8_t, 16> md5Digest(const std::string& bytes);

}  // namespace kavrin
