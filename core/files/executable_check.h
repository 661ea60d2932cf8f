// Whether a document would run code when the desktop "opens" it: programs, scripts, desktop
// entries, shortcuts, installers and Java launch files, judged by the name as the desktop reads
// it and by the first bytes of the file.
#pragma once

#include <filesystem>
#include <string>

namespace kavrin {

// How many bytes at the start of a file the content checks read.
inline constexpr std::size_t kExecutableHeadSize = 4096;

// The name as the desktop resolves it: format and zero-width characters (U+200B, U+202E, U+FEFF,
// tag characters, ...) removed, then trailing dots and blanks (Unicode spaces included) dropped.
std::string normalisedDocName(const std::string& name);

// True when the extension of `name` (normalised first, any letter case) is that of a program,
// script, shortcut, installer or launcher.
bool isExecutableType(const std::string& name);

// True when the first bytes of a file show a program (MZ, ELF, Mach-O, Java class), a script
// (#!), a desktop entry, a Windows or Internet shortcut or a Java launch file.
bool isExecutableContent(const std::string& head);

// The first bytes of a file (up to kExecutableHeadSize); empty when it cannot be read.
std::string fileHead(const std::filesystem::path& file);

// A further judge of types, such as the system's MIME database. Must be safe to use from any
// thread.
class TypeJudge {
public:
    virtual ~TypeJudge() = default;
    // True when the system counts a file of this (normalised) name and these first bytes as
    // something that runs.
    virtual bool isExecutable(const std::string& name, const std::string& head) const = 0;
};

// True when the document would run code: by its name, by its content, or by `judge` (none: the
// name and the content alone).
bool isExecutableDocument(const std::filesystem::path& file, const std::string& name,
                          const TypeJudge* judge);

}  // namespace kavrin
