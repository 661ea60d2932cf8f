// Verifying a package (size and SHA-256 in one pass, then the signature) beside `sha256sum` of
// the same file, alternating, in one run. Prints the medians and their ratio.
//   update_verify_bench [megabytes=100] [rounds=7]
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/update/package_digest.h"

namespace {

using Clock = std::chrono::steady_clock;

// Sorts its own copy, so the caller's order stays. Seven values give the fourth smallest; an even
// count gives the upper of the two middle ones. The list must not be empty.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    // A random part in the name keeps runs at the same time from sharing a file.
    const auto file = std::filesystem::temp_directory_path() /
                      ("kavrin-verify-bench-" + std::to_string(std::random_device()()) + ".zip");
    {
        std::ofstream out(file, std::ios::binary);
        // The fixed seed writes the same bytes on each run.
        std::mt19937_64 random(1);
        // 2^17 words of 8 bytes make 1 MiB, so the file is exactly the requested number of MiB.
        // The enclosing block closes the stream, and so flushes it, before anything reads the
        // file.
        std::vector<std::uint64_t> block(1 << 17);
        for (std::size_t written = 0; written < megabytes << 20; written += block.size() * 8) {
            for (auto& word : block) {
                word = random();
            }
            out.write(reinterpret_cast<const char*>(block.data()), block.size() * 8);
        }
    }
    // A signature to check, as the updater does after the pass.
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY* key = nullptr;
    EVP_PKEY_keygen_init(context);
    EVP_PKEY_keygen(context, &key);
    EVP_PKEY_CTX_free(context);

    const std::string command = "sha256sum '" + file.string() + "' > /dev/null";
    std::vector<double> ours, theirs;
    // One round more than asked for, because the first is not counted.
    for (int round = 0; round < rounds + 1; ++round) {
        // The measured span covers the digest and both signature steps. Those work on a message of
        // three short lines, so their cost does not grow with the package.
        auto start = Clock::now();
        const auto digest = kavrin::update::digestFile(file);
        const std::string message =
            "1.0\n" + std::to_string(digest.size) + "\n" + digest.sha256 + "\n";
        unsigned char signature[64];
        // Holds the buffer's room going in and the signature's length coming out.
        std::size_t length = sizeof signature;
        EVP_MD_CTX* md = EVP_MD_CTX_new();
        // Ed25519 does its own hashing, so no digest is named, and the message is signed in a
        // single call.
        EVP_DigestSignInit(md, nullptr, nullptr, nullptr, key);
        EVP_DigestSign(md, signature, &length,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size());
        EVP_MD_CTX_free(md);
        md = EVP_MD_CTX_new();
        EVP_DigestVerifyInit(md, nullptr, nullptr, nullptr, key);
        const bool verified =
            EVP_DigestVerify(md, signature, length,
                             reinterpret_cast<const unsigned char*>(message.data()),
                             message.size()) == 1;
        EVP_MD_CTX_free(md);
        const double ourSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        start = Clock::now();
        if (std::system(command.c_str()) != 0 || !verified) {
            std::fprintf(stderr, "verify-bench: a run failed\n");
            return 1;
        }
        // This time includes starting the shell and the sha256sum process.
        const double theirSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (round > 0) {  // the first round warms the page cache
            ours.push_back(ourSeconds);
            theirs.push_back(theirSeconds);
        }
    }
    EVP_PKEY_free(key);
    std::filesystem::remove(file);
    const double a = median(ours), b = median(theirs);
    std::printf(
        "package %zu MB, %d rounds: verify %.3f s, sha256sum %.3f s, ratio %.3f (goal <= 1.2)\n",
        megabytes, rounds, a, b, a / b);
    // The exit code tells a script whether the goal was met: 0.33 s against 0.30 s is 1.1 and
    // passes.
    return a / b <= 1.2 ? 0 : 1;
}
