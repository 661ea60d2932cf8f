// The Ed25519 public keys an update must be signed with: PEM files ("PUBLIC KEY") in the folder
// update-keys beside the program.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kavrin::update {

class TrustedKeys {
public:
    // Reads every regular file of `folder` that holds an Ed25519 public key in PEM form; a file
    // that holds anything else is skipped with a line on standard error. A missing folder gives
    // no keys.
    static TrustedKeys load(const std::filesystem::path& folder);

    TrustedKeys();
    ~TrustedKeys();
    TrustedKeys(TrustedKeys&&) noexcept;
    TrustedKeys& operator=(TrustedKeys&&) noexcept;

    bool empty() const { return m_keys.empty(); }
    std::size_t size() const { return m_keys.size(); }

    // Whether `signature` is the Ed25519 signature of `message` by one of the keys.
    bool verifies(const std::string& message, const std::string& signature) const;

private:
    struct Key;
    std::vector<std::unique_ptr<Key>> m_keys;
};

}  // namespace kavrin::update
