/*
 * Keeps name and value pairs in a vector and looks them up by a linear scan that ignores ASCII
 * case. Reads and writes share that one lookup, which keeps names unique.
 */
#include "core/system/param_bag.h"

#include "core/text/ascii_case.h"
#include "core/text/int_text.h"

namespace kavrin {

const ParamEntry* ParamBag::find(const std::string& name) const {
    if (name.empty()) {
        return nullptr;
    }
    for (const auto& entry : m_entries) {
        if (equalsIgnoringAsciiCase(entry.name, name)) {
            return &entry;
        }
    }
    return nullptr;
}

void ParamBag::set(const std::string& name, const std::string& value) {
    if (name.empty()) {
        return;
    }
    // The entry belongs to this non-const bag, so it may be changed. The first spelling stays:
    // setting "Cmd" to 1 and then "cmd" to 2 leaves "Cmd" with 2.
    if (auto* existing = const_cast<ParamEntry*>(find(name))) {
        existing->value = value;
        return;
    }
    m_entries.push_back(ParamEntry{name, value});
}

std::string ParamBag::text(const std::string& name) const {
    const ParamEntry* entry = find(name);
    return entry ? entry->value : std::string();
}

std::int32_t ParamBag::int32(const std::string& name) const {
    return parseInt32(text(name)).value_or(0);
}

std::int64_t ParamBag::int64(const std::string& name) const {
    return parseInt64(text(name)).value_or(0);
}

bool ParamBag::contains(const std::string& name) const {
    return find(name) != nullptr;
}

}  // namespace kavrin
