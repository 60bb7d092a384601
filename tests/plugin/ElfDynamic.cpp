/*
 * Reads a whole 64-bit ELF library into memory and walks its section headers. From the dynamic
 * symbol table it collects the names this library exports. From the dynamic section it collects
 * each needed library in order. Each read is bounds-checked against the file and throws
 * std::runtime_error when a structure or string lies outside it.
 */
#include "ElfDynamic.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace casesync::testing {

namespace {

template <class T>
T readAt(const std::string& image, std::size_t offset) {
  // Reading past the file's end throws instead of reading past the buffer.
  if (offset + sizeof(T) > image.size()) throw std::runtime_error("ELF structure past the end of the file");
  T value;
  // memcpy avoids unaligned access to the structure inside the byte string.
  std::memcpy(&value, image.data() + offset, sizeof(T));
  return value;
}

std::string stringAt(const std::string& image, const Elf64_Shdr& table, std::size_t index) {
  const std::size_t offset = table.sh_offset + index;
  if (index >= table.sh_size || offset >= image.size()) throw std::runtime_error("ELF string past its table");
  // The name runs to its NUL, and c_str keeps that read inside the image even at the end.
  return std::string(image.c_str() + offset);
}

}  // namespace

ElfDynamic readElfDynamic(const std::filesystem::path& library) {
  std::ifstream in(library, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + library.string());
  const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  const auto header = readAt<Elf64_Ehdr>(image, 0);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
    throw std::runtime_error(library.string() + " is not a 64-bit ELF file");
  // Header i starts at e_shoff plus i times e_shentsize, and each header is bounds-checked as it
  // is read.
  const auto section = [&](std::size_t i) { return readAt<Elf64_Shdr>(image, header.e_shoff + i * header.e_shentsize); };

  ElfDynamic result;
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr s = section(i);
    if (s.sh_type == SHT_DYNSYM) {
      const Elf64_Shdr names = section(s.sh_link);
      // Only whole entries are read, so a trailing partial entry is ignored.
      for (std::size_t at = s.sh_offset; at + sizeof(Elf64_Sym) <= s.sh_offset + s.sh_size; at += sizeof(Elf64_Sym)) {
        const auto symbol = readAt<Elf64_Sym>(image, at);
        const unsigned binding = ELF64_ST_BIND(symbol.st_info);
        const unsigned visibility = ELF64_ST_VISIBILITY(symbol.st_other);
        const bool global = binding == STB_GLOBAL || binding == STB_WEAK || binding == STB_GNU_UNIQUE;
        const bool visible = visibility == STV_DEFAULT || visibility == STV_PROTECTED;
        // An export must be defined (not SHN_UNDEF), global, weak or unique, and have default or
        // protected visibility, so hidden and imported symbols are left out.
        if (symbol.st_shndx != SHN_UNDEF && global && visible) result.exports.insert(stringAt(image, names, symbol.st_name));
      }
    } else if (s.sh_type == SHT_DYNAMIC) {
      const Elf64_Shdr names = section(s.sh_link);
      for (std::size_t at = s.sh_offset; at + sizeof(Elf64_Dyn) <= s.sh_offset + s.sh_size; at += sizeof(Elf64_Dyn)) {
        const auto entry = readAt<Elf64_Dyn>(image, at);
        // DT_NULL ends the dynamic array, and any entries after it are ignored.
        if (entry.d_tag == DT_NULL) break;
        // For DT_NEEDED, d_val is an offset into the string table that the section's sh_link
        // names.
        if (entry.d_tag == DT_NEEDED) result.needed.push_back(stringAt(image, names, entry.d_un.d_val));
      }
    }
  }
  return result;
}

}  // namespace casesync::testing
