// The installer's payload carries the VERSION that updates compare, and the trusted update key
// when the build names one.
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>

#include "core/update/dotted_version.h"

namespace kavrin::update {
namespace {

// Opens the built payload as a zip archive and compares its entries with the values the build
// defines. entryText returns an entry's whole content, or an empty text when the entry is missing,
// so a missing file shows up as a failed comparison.
std::string entryText(zip_t* zip, const char* name) {
    zip_stat_t stat;
    if (zip_stat(zip, name, 0, &stat) != 0) {
        return {};
    }
    std::string text(stat.size, '\0');
    zip_file_t* file = zip_fopen(zip, name, 0);
    const zip_int64_t n = zip_fread(file, text.data(), text.size());
    zip_fclose(file);
    // zip_fread returns -1 on failure, which becomes an empty text; a short read keeps just the
    // bytes that arrived.
    text.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    return text;
}

TEST(Payload, HoldsTheVersionFileAndTheUpdateKey) {
    int code = 0;
    zip_t* zip = zip_open(KAVRIN_PAYLOAD, ZIP_RDONLY, &code);
    // Stops the test here, as the calls below need an open archive.
    ASSERT_NE(zip, nullptr) << KAVRIN_PAYLOAD;
    const std::string version = entryText(zip, "VERSION");
    EXPECT_EQ(version, std::string(KAVRIN_FILE_VERSION) + "\n");
    EXPECT_TRUE(DottedVersion::parse(KAVRIN_FILE_VERSION));
    const std::string keyName = KAVRIN_UPDATE_KEY_NAME;
    if (!keyName.empty()) {
        EXPECT_NE(entryText(zip, ("update-keys/" + keyName).c_str()).find("BEGIN PUBLIC KEY"),
                  std::string::npos);
    } else {
        EXPECT_EQ(zip_name_locate(zip, "update-keys/", 0), -1);
    }
    // Closes the archive without writing anything back.
    zip_discard(zip);
}

}  // namespace
}  // namespace kavrin::update
