// What the file cache keeps beside a document whose server asked for revalidation (HTTP caching
// headers): the validators of the copy and until when it is fresh. A document without such a
// record is never asked for again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "core/files/http_download.h"
#include "core/text/result.h"

namespace kavrin {

struct CacheRecord {
    Validators validators;
    std::int64_t freshUntil = 0;  // seconds since 1970; 0: ask every time
    std::int64_t revision = 1;    // counts the documents the server has sent for the address
    // The revision each named copy was made from, by document name.
    std::map<std::string, std::int64_t> copies;

    // The record for an answer: nothing when the server did not mark the document as changeable
    // (Cache-Control with no-cache, max-age or must-revalidate) or gave no validator to ask with.
    static std::optional<CacheRecord> fromAnswer(const ResponseFacts& facts, std::int64_t now);

    bool isFresh(std::int64_t now) const { return now < freshUntil; }
    bool operator==(const CacheRecord&) const = default;

    // The record file beside a cached document.
    static std::filesystem::path pathFor(const std::filesystem::path& document);
    // Nothing when there is no record (or it cannot be read: the document is asked for again).
    static std::optional<CacheRecord> read(const std::filesystem::path& document, bool& present);
    // Replaced atomically.
    Status write(const std::filesystem::path& document) const;
    static void remove(const std::filesystem::path& document);
};

// Seconds since 1970, now.
std::int64_t secondsNow();

}  // namespace kavrin
