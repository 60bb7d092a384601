// Fuzzes the scrambled form of configuration values and the date-stamp
// cipher. Unscrambling reads bytes straight from the file, so any bytes must
// give a value (possibly empty) and never a crash; scrambling, which the
// administrators' tool uses, must give a form the program turns back into
// exactly what was typed, or refuse.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <random>
#include <string>

#include "FuzzCheck.h"
#include "config/ConfigReading.h"
#include "config/ConfigValueDecoder.h"
#include "config/HexCipher.h"
#include "config/Scramble.h"

namespace {
using namespace casesync::config;
using casesync::fuzz::require;

void checkStoredForm(const std::string& stored, const std::string& plain) {
  require(stored.size() == plain.size() + 4, "a scrambled value is four bytes longer");
  const auto key = static_cast<unsigned char>(stored[0]);
  require(key >= 33 && key <= 110, "the key byte lies in 33-110");
  for (std::size_t i = 1; i <= plain.size(); ++i)
    require(static_cast<unsigned char>(stored[i]) > 0x20, "no body byte is a blank or a control character");
  const std::string digits = stored.substr(stored.size() - 3);
  for (char c : digits) require(c >= '0' && c <= '9', "the value ends in three digits");
  require(digits != "999", "the digits are never 999");
}

bool isUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  std::mt19937 random(input.ConsumeIntegral<std::uint32_t>());
  const std::string dataSource = input.ConsumeRandomLengthString(24);
  const std::string key = input.ConsumeRandomLengthString(12);
  const std::string value = input.ConsumeRemainingBytesAsString();

  const std::string unscrambled = ScrambleText(value, ScrambleMode::Unscramble);
  require(unscrambled.size() == (value.size() > 4 ? value.size() - 4 : 0), "unscrambling drops key and digits");

  try {
    const std::string stored = ScrambleText(value, ScrambleMode::Scramble, random);
    checkStoredForm(stored, value);
    require(ScrambleText(stored, ScrambleMode::Unscramble) == value, "unscramble(scramble(v)) == v");
  } catch (const ScrambleError&) {
    // Some values have no usable key byte; the tool says so and the value is stored plain.
  }

  // The decision reads the raw [KvUp] "Data Source" of the same file.
  const std::string file = "[KvUp]\r\nData Source=" + dataSource + "\r\n";
  const ConfigReading reading(file, "INI/KVINI.ini");
  const std::string decoded = DecodeConfigValue(reading, value);
  require(decoded == value || decoded == unscrambled, "a value is taken plain or unscrambled");

  try {
    const std::string cipher = HexCipher(value, key, "Quillfen", static_cast<std::uint8_t>(random()));
    require(cipher.size() == 2 + 2 * value.size(), "the cipher gives two digits per byte and two for the salt");
    for (char c : cipher) require(isUpperHex(c), "the cipher gives uppercase hex digits only");
  } catch (const std::invalid_argument&) {
    require(false, "the default key stands in for an empty key");
  }
  return 0;
}
