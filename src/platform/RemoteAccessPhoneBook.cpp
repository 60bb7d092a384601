/*
 * Parses the simulator's profile file into a PhoneBook and appends new entry sections to it. load
 * reads the file through readSmallFile, which caps its size, and hands the bytes to SimpleIni. It
 * walks the sections in file order and sorts each by its prefix into entries, number answers or
 * connections already held; the Errors and Simulator sections are then read by name. readAnswer
 * turns one number section into a result, an ending code and a list of progress states, and
 * defaultStates supplies the list when States is absent. findEntry and answerFor only look up
 * loaded values and never touch the file.
 */
#include "platform/RemoteAccessPhoneBook.h"

// Only the char interface is used and texts stay UTF-8 bytes, so the
// wide-character converters (and their headers) are left out.
#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "platform/RemoteAccess.h"
#include "text/AsciiCase.h"
#include "text/Blanks.h"

namespace casesync::platform {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kEntryPrefix = "Entry ";
constexpr std::string_view kNumberPrefix = "Number ";
constexpr std::string_view kConnectionPrefix = "Connection ";
constexpr const char* kDefaultDevice = "modem";
// A phone book is a few lines; anything this large is not one.
constexpr std::uintmax_t kMaxFileBytes = 1024 * 1024;

// Returns the section name after the prefix, with the prefix compared ignoring ASCII case; a bare
// "Entry " with nothing after it yields nothing, so every entry, number or connection has a
// non-empty name.
std::optional<std::string> nameAfter(std::string_view section, std::string_view prefix) {
  if (section.size() <= prefix.size() || !text::equalsIgnoringAsciiCase(section.substr(0, prefix.size()), prefix))
    return std::nullopt;
  return std::string(section.substr(prefix.size()));
}

// Accepts only a whole decimal integer after trimming blanks: " 691 " gives 691, while "691x" or
// "" give nothing because from_chars must consume every character.
std::optional<int> parseInt(std::string_view text) {
  text = text::trimmed(text);
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "0,1,2" → {0, 1, 2}; a piece that is not a number is left out.
std::vector<int> parseStates(std::string_view list) {
  std::vector<int> states;
  // "0,,2" gives {0, 2} because the empty middle piece fails parseInt; a trailing comma leaves an
  // empty view, which ends the loop.
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    if (const auto state = parseInt(list.substr(0, comma))) states.push_back(*state);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return states;
}

// Any other text maps to Error, including the "error" default that readAnswer passes when Result
// is missing.
NumberAnswer::Result parseResult(std::string_view result) {
  if (text::equalsIgnoringAsciiCase(result, "connect")) return NumberAnswer::Result::Connect;
  if (text::equalsIgnoringAsciiCase(result, "busy")) return NumberAnswer::Result::Busy;
  if (text::equalsIgnoringAsciiCase(result, "refused")) return NumberAnswer::Result::Refused;
  return NumberAnswer::Result::Error;
}

// Refused gets no progress because the simulator's dial returns its code without opening a line;
// Busy and Error stop after ConnectDevice.
std::vector<int> defaultStates(NumberAnswer::Result result) {
  using namespace rasstate;
  switch (result) {
    case NumberAnswer::Result::Connect:
      return {OpenPort, PortOpened, ConnectDevice, DeviceConnected, AllDevicesConnected, Authenticate, Authenticated};
    case NumberAnswer::Result::Refused:
      return {};
    case NumberAnswer::Result::Busy:
    case NumberAnswer::Result::Error:
      break;
  }
  return {OpenPort, PortOpened, ConnectDevice};
}

NumberAnswer readAnswer(const CSimpleIniA& ini, const char* section) {
  NumberAnswer answer;
  answer.result = parseResult(ini.GetValue(section, "Result", "error"));
  switch (answer.result) {
    case NumberAnswer::Result::Connect:
      answer.error = 0;
      break;
    case NumberAnswer::Result::Busy:
      answer.error = raserror::LineBusy;
      break;
    case NumberAnswer::Result::Error:
    case NumberAnswer::Result::Refused:
      // A dial that fails must fail with some code; 0 would read as success.
      answer.error = parseInt(ini.GetValue(section, "Error", "")).value_or(raserror::NoAnswer);
      if (answer.error == 0) answer.error = raserror::NoAnswer;
      break;
  }
  // A States key that is present but empty still overrides the defaults: "States=" gives no
  // progress states at all.
  const char* states = ini.GetValue(section, "States", nullptr);
  answer.states = states ? parseStates(states) : defaultStates(answer.result);
  return answer;
}

// A missing file, an unreadable size and a file over kMaxFileBytes all give nothing, so load and
// appendPhoneBookEntry treat them alike as no content.
std::optional<std::string> readSmallFile(const fs::path& file) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec || size > kMaxFileBytes) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

PhoneBook PhoneBook::load(const fs::path& file) {
  PhoneBook book;
  const auto bytes = readSmallFile(file);
  if (!bytes) return book;

  CSimpleIniA ini(/*isUtf8=*/true, /*multiKey=*/false, /*multiLine=*/false);
  // Data that SimpleIni cannot parse gives an empty book, just as a missing file does.
  if (ini.LoadData(bytes->data(), bytes->size()) < 0) return book;

  CSimpleIniA::TNamesDepend sections;
  ini.GetAllSections(sections);
  // Sorting by load order keeps entries and held connections in the order they appear in the file,
  // which is the book's order that enumEntries reports.
  sections.sort(CSimpleIniA::Entry::LoadOrder());
  for (const auto& section : sections) {
    const std::string_view name = section.pItem;
    if (auto entry = nameAfter(name, kEntryPrefix)) {
      book.entries.push_back({*entry, ini.GetValue(section.pItem, "Device", kDefaultDevice)});
    } else if (auto number = nameAfter(name, kNumberPrefix)) {
      // Number keys are compared exactly, so answerFor finds a section only when given the digits
      // exactly as they are written in the section name.
      book.numbers[*number] = readAnswer(ini, section.pItem);
    } else if (auto connection = nameAfter(name, kConnectionPrefix)) {
      book.connections.push_back({*connection, ini.GetValue(section.pItem, "Device", kDefaultDevice)});
    }
  }

  CSimpleIniA::TNamesDepend codes;
  ini.GetAllKeys("Errors", codes);
  // Keys that are not integers are skipped; for example, "691=text" sets errorTexts[691].
  for (const auto& key : codes)
    if (const auto code = parseInt(key.pItem)) book.errorTexts[*code] = ini.GetValue("Errors", key.pItem, "");

  // A negative or unreadable StepMillis keeps the 150 ms default; 0 is accepted and makes
  // notifications follow each other without a pause.
  if (const auto step = parseInt(ini.GetValue("Simulator", "StepMillis", "")); step && *step >= 0)
    book.step = std::chrono::milliseconds(*step);
  return book;
}

const PhoneBookEntry* PhoneBook::findEntry(const std::string& name) const {
  for (const PhoneBookEntry& entry : entries)
    if (text::equalsIgnoringAsciiCase(entry.name, name)) return &entry;
  return nullptr;
}

// An unlisted number answers like a section with Result=error and no Error or States: NoAnswer
// after OpenPort, PortOpened and ConnectDevice.
NumberAnswer PhoneBook::answerFor(const std::string& number) const {
  if (const auto found = numbers.find(number); found != numbers.end()) return found->second;
  NumberAnswer silent;
  silent.result = NumberAnswer::Result::Error;
  silent.error = raserror::NoAnswer;
  silent.states = defaultStates(silent.result);
  return silent;
}

bool appendPhoneBookEntry(const fs::path& file, const std::string& name) {
  std::error_code ec;
  // Errors from creating the folder are ignored here; the open below then fails, and the function
  // returns false.
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
  // Start the section on a line of its own even when the file does not end
  // with a line break.
  const auto existing = readSmallFile(file);
  // A missing or empty file needs no leading break; a file ending in "Device=vpn" with no newline
  // gets "\n[Entry name]\n" appended.
  const bool needsBreak = existing && !existing->empty() && existing->back() != '\n';
  std::ofstream out(file, std::ios::binary | std::ios::app);
  if (!out) return false;
  out << (needsBreak ? "\n" : "") << "[" << kEntryPrefix << name << "]\n";
  out.flush();
  // True only when the open, the write and the flush all succeeded.
  return static_cast<bool>(out);
}

}  // namespace casesync::platform
