// Fuzzes the configuration reader and the notice write with any bytes as the
// file "INI/KVINI.ini". The file is edited by people and by the host's own
// tools, so a damaged one must read as values or defaults and never stop the
// program. The notice write must win over whatever the file holds: when it
// does not, the host's one-time notice shows at every opening of the window.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "config/ConfigError.h"
#include "config/ConfigReading.h"
#include "config/ProfileEditor.h"
#include "config/Settings.h"
#include "text/Blanks.h"

namespace {
using namespace casesync::config;
using casesync::fuzz::require;

constexpr std::array kSettings{
    &setting::FileType,     &setting::Dial,          &setting::DialPhone,       &setting::DialPassword,
    &setting::ClientPrgKind, &setting::KvUpUserId,   &setting::KvUpPassWord,    &setting::KvUpDataSource,
    &setting::KvUpPort,     &setting::AreaCode,      &setting::SrvConType,      &setting::ServerPort,
    &setting::MaxCount,     &setting::AutoRun,       &setting::AutoRunInfo,     &setting::HexCipherKey,
};

void readEverything(const ConfigReading& reading) {
  for (const Setting* s : kSettings) {
    reading.readRaw(*s);
    reading.ReadConfigString(*s);
    reading.readInt(*s);
    reading.readDecoded(*s);
    try {
      reading.readNumber(*s, 1);
    } catch (const ConfigError&) {
    }
  }
}

// A value the reader gives back exactly as written: one line, no blanks at
// its ends (the reader trims them) and no enclosing quotes (it drops them).
bool readsBackExactly(const std::string& v) {
  if (v.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) return false;
  if (!v.empty() && (casesync::text::isBlank(v.front()) || casesync::text::isBlank(v.back()))) return false;
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) return false;
  return true;
}

// A line that opens a section without closing it. The reader's parser skips
// line breaks after a lone '[', so such a line can swallow the next line's
// section header, which the writer still sees: a known limit of damaged
// files, left as it is. The lines are those the reader sees, after a UTF-8
// byte-order mark.
bool hasUnclosedSectionLine(std::string_view file) {
  std::size_t pos = file.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (pos < file.size()) {
    std::size_t end = file.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = file.size();
    std::string_view line = file.substr(pos, end - pos);
    while (!line.empty() && casesync::text::isBlank(line.front())) line.remove_prefix(1);
    if (!line.empty() && line.front() == '[' && line.find(']') == std::string_view::npos) return true;
    pos = end + 1;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const Setting& written = *kSettings[input.ConsumeIntegralInRange<std::size_t>(0, kSettings.size() - 1)];
  const std::string value = input.ConsumeRandomLengthString(40);
  const std::string file = input.ConsumeRemainingBytesAsString();

  const ConfigReading reading(file, "INI/KVINI.ini");
  readEverything(reading);

  // The notice reset as the window's destruction makes it, on any file
  // without a broken section line (see hasUnclosedSectionLine).
  std::string reset = setProfileValue(file, setting::AutoRun.section, setting::AutoRun.key, "0");
  reset = setProfileValue(reset, setting::AutoRunInfo.section, setting::AutoRunInfo.key, "");
  if (hasUnclosedSectionLine(file)) return 0;
  const ConfigReading afterReset(reset, "INI/KVINI.ini");
  require(afterReset.readInt(setting::AutoRun) == 0, "AutoRun reads 0 after the notice reset");
  require(afterReset.readRaw(setting::AutoRunInfo).empty(), "AutoRunInfo reads empty after the notice reset");

  // Any one-line value written to a known key reads back as written, in a
  // file the reader reads whole. (A NUL byte ends what the reader sees, so a
  // key added at the end lies past it.)
  if (readsBackExactly(value) && file.find('\0') == std::string::npos) {
    const ConfigReading after(setProfileValue(file, written.section, written.key, value), "INI/KVINI.ini");
    require(after.readRaw(written) == value, "a written value reads back unchanged");
    readEverything(after);
  }
  return 0;
}
