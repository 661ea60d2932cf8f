/*
 * Finds a named section in an ELF file and returns its text. The identification bytes are checked
 * first and choose the 32-bit or 64-bit structures; one template then walks from the file header
 * to the section table, the name table and the section's content. Sizes taken from the file are
 * bounded before memory is reserved for them, and a failed check or read ends in empty text.
 */
#include "core/system/elf_version.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace kavrin {

namespace {

constexpr const char* kSectionName = ".hxversion";
constexpr std::uint64_t kMaxSectionSize = 4096;

bool readAt(std::ifstream& file, std::uint64_t offset, void* out, std::size_t size) {
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(static_cast<char*>(out), static_cast<std::streamsize>(size));
    // A short read counts as failure, so callers never use a partly filled structure.
    return static_cast<std::size_t>(file.gcount()) == size;
}

template <typename Ehdr, typename Shdr>
std::string findSection(std::ifstream& file) {
    Ehdr header{};
    // The entry size must match because the table is read straight into an array of Shdr, and the
    // name table's index must lie inside that array.
    if (!readAt(file, 0, &header, sizeof header) || header.e_shentsize != sizeof(Shdr) ||
        header.e_shnum == 0 || header.e_shstrndx >= header.e_shnum) {
        return {};
    }
    std::vector<Shdr> sections(header.e_shnum);
    if (!readAt(file, header.e_shoff, sections.data(), sizeof(Shdr) * sections.size())) {
        return {};
    }
    const Shdr& names = sections[header.e_shstrndx];
    // Limits the name table to 16 MiB, whatever size the file states.
    if (names.sh_size == 0 || names.sh_size > (1u << 24)) {
        return {};
    }
    // The extra zero byte ends the last name even if the table in the file does not, so strcmp
    // stays inside the buffer.
    std::vector<char> nameTable(names.sh_size + 1, '\0');
    if (!readAt(file, names.sh_offset, nameTable.data(), names.sh_size)) {
        return {};
    }
    for (const Shdr& section : sections) {
        // The offset is tested first, as it indexes the name table.
        if (section.sh_name >= names.sh_size ||
            std::strcmp(&nameTable[section.sh_name], kSectionName) != 0) {
            continue;
        }
        // The first section with the name decides. SHT_NOBITS sections have no bytes in the file
        // to read.
        if (section.sh_type == SHT_NOBITS || section.sh_size == 0 ||
            section.sh_size > kMaxSectionSize) {
            return {};
        }
        // The added zero ends the text when the section has none of its own.
        std::vector<char> content(section.sh_size + 1, '\0');
        if (!readAt(file, section.sh_offset, content.data(), section.sh_size)) {
            return {};
        }
        return std::string(content.data());
    }
    return {};
}

}  // namespace

std::string readElfFileVersion(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return {};
    }
    unsigned char ident[EI_NIDENT] = {};
    // Header fields are used without byte swapping, so only little-endian files are accepted.
    if (!readAt(file, 0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0 ||
        ident[EI_DATA] != ELFDATA2LSB) {
        return {};
    }
    if (ident[EI_CLASS] == ELFCLASS64) {
        return findSection<Elf64_Ehdr, Elf64_Shdr>(file);
    }
    if (ident[EI_CLASS] == ELFCLASS32) {
        return findSection<Elf32_Ehdr, Elf32_Shdr>(file);
    }
    return {};
}

}  // namespace kavrin
