// ItemStore::checkKey: every key it accepts, appended to a folder, names one entry directly
// inside that folder, also when read with Windows path rules (separators "\" and "/", drive
// and stream colons, trailing dots and blanks dropped, device names).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/store/item_store.h"
#include "core/text/json_text.h"
#include "core/text/result.h"
#include "fuzz_check.h"

using namespace kavrin;

namespace {

// The name Windows opens for a last path component: trailing dots and blanks are dropped.
std::string windowsName(std::string name) {
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
        name.pop_back();
    }
    return name;
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    });
    return text;
}

bool windowsDevice(const std::string& name) {
    std::string stem = upper(name.substr(0, name.find('.')));
    while (!stem.empty() && (stem.back() == ' ' || stem.back() == '.')) {
        stem.pop_back();
    }
    static const char* const kDevices[] = {
        "CON",  "PRN",         "AUX",         "NUL",         "CONIN$",      "CONOUT$", "COM0",
        "COM1", "COM2",        "COM3",        "COM4",        "COM5",        "COM6",    "COM7",
        "COM8", "COM9",        "COM\xC2\xB9", "COM\xC2\xB2", "COM\xC2\xB3", "LPT0",    "LPT1",
        "LPT2", "LPT3",        "LPT4",        "LPT5",        "LPT6",        "LPT7",    "LPT8",
        "LPT9", "LPT\xC2\xB9", "LPT\xC2\xB2", "LPT\xC2\xB3"};
    for (const char* device : kDevices) {
        if (stem == device) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string key(reinterpret_cast<const char*>(data), size);
    try {
        ItemStore::checkKey(key);
    } catch (const OperationError& error) {
        FUZZ_CHECK(*error.what() != '\0');  // a refusal always says why
        return 0;
    }
    if (key.empty()) {
        return 0;  // the store's operations refuse the empty key before building a path
    }
    // POSIX reading.
    const std::filesystem::path folder = "/srv/store";
    const auto path = folder / key;
    FUZZ_CHECK(path.parent_path() == folder);
    FUZZ_CHECK(path.filename() == std::filesystem::path(key));
    FUZZ_CHECK(path.lexically_normal().parent_path() == folder);
    FUZZ_CHECK(key.find('\0') == std::string::npos);

    // Windows reading.
    FUZZ_CHECK(key.find_first_of("/\\:") == std::string::npos);
    const std::string name = windowsName(key);
    FUZZ_CHECK(!name.empty());
    FUZZ_CHECK(name != "." && name != "..");
    FUZZ_CHECK(!windowsDevice(key));
    return 0;
}
