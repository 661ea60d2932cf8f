// What the substitute viewer control does with a document is written in the document itself, one
// directive a line ("key: value"):
//
//   load: complete | fail | never      the load completes (default), fails, or never finishes
//   load-delay: <ms>                   the load completes after this many milliseconds
//   load-after: <file name>            the load completes once that file exists beside the document
//   save: complete | fail | never      each save writes its target (default), fails, or hangs
//   open: error                        OpenDoc itself raises an automation exception
//   markup-save: fail | fail-silent    the markup save fails with or without error information
//
// A document that does not exist fails to load. Everything the control is asked to do is written
// to the journal "<document>.substitute.log".
#pragma once

#include <string>

namespace mirvox::substitute {

enum class Outcome { Complete, Fail, Never, AfterFile };
enum class MarkupSave { Write, Fail, FailSilent };

struct Script {
    Outcome load = Outcome::Complete;
    unsigned loadDelayMs = 0;
    std::wstring loadAfterFile;  // full path
    Outcome save = Outcome::Complete;
    bool openError = false;
    MarkupSave markupSave = MarkupSave::Write;
};

Script readScript(const std::wstring& document);

void appendJournal(const std::wstring& document, const std::string& line);

inline constexpr const wchar_t* kJournalSuffix = L".substitute.log";

}  // namespace mirvox::substitute
