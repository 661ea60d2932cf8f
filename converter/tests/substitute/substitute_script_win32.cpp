#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "converter/tests/substitute/substitute_script.h"
#include "core/text/text_codec.h"

namespace mirvox::substitute {

namespace {

std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

Outcome outcomeOf(const std::string& value) {
    if (value == "fail") {
        return Outcome::Fail;
    }
    if (value == "never") {
        return Outcome::Never;
    }
    return Outcome::Complete;
}

std::wstring folderOf(const std::wstring& path) {
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

}  // namespace

Script readScript(const std::wstring& document) {
    Script script;
    std::ifstream file(std::filesystem::path(document), std::ios::binary);
    if (!file) {
        script.load = Outcome::Fail;
        return script;
    }
    std::string line;
    while (std::getline(file, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        const std::string key = trim(line.substr(0, colon));
        const std::string value = trim(line.substr(colon + 1));
        if (key == "load") {
            script.load = outcomeOf(value);
        } else if (key == "load-delay") {
            script.loadDelayMs = static_cast<unsigned>(std::stoul(value));
        } else if (key == "load-after") {
            script.load = Outcome::AfterFile;
            script.loadAfterFile = folderOf(document) + kavrin::utf8ToWide(value);
        } else if (key == "save") {
            script.save = outcomeOf(value);
        } else if (key == "open") {
            script.openError = value == "error";
        } else if (key == "markup-save") {
            script.markupSave = value == "fail-silent" ? MarkupSave::FailSilent
                                : value == "fail"      ? MarkupSave::Fail
                                                       : MarkupSave::Write;
        }
    }
    return script;
}

void appendJournal(const std::wstring& document, const std::string& line) {
    if (document.empty()) {
        return;
    }
    std::ofstream journal(std::filesystem::path(document + kJournalSuffix),
                          std::ios::binary | std::ios::app);
    journal << line << "\n";
}

}  // namespace mirvox::substitute
