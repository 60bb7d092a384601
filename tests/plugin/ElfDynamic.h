// Reads what a shared library shows the dynamic linker: the symbols it
// defines for others (its dynamic symbol table) and the libraries it needs
// at load time. 64-bit ELF only, read straight from the file, so the test
// does not depend on binutils. Throws std::runtime_error on anything else.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace casesync::testing {

struct ElfDynamic {
  std::set<std::string> exports;   // defined global or weak symbols, default or protected visibility
  std::vector<std::string> needed; // DT_NEEDED, in order
};

ElfDynamic readElfDynamic(const std::filesystem::path& library);

}  // namespace casesync::testing
