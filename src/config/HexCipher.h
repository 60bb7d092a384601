// HexCipher: the chained hex cipher of the date stamp the download leaves in
// the local table qtsd for the host to read. One random salt byte, then one
// byte per data byte, each chained on the previous one and combined with a
// key character; all as uppercase hex (2 + 2n digits). The host reads the
// result, so the form must stay as it is.
//
// With an empty key the default key stands in but only its first character
// is used, for every byte: the host's reader relies on that. The default key
// is the setting [Security] HexCipherKey (setting::HexCipherKey), which the
// caller reads and passes.
//
// data is bytes (the GBK/ASCII text). Both keys empty is a caller's error
// (std::invalid_argument). Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace casesync::config {

// Salt drawn at random.
std::string HexCipher(std::string_view data, std::string_view key, std::string_view defaultKey);
// With a given salt, for repeatable results.
std::string HexCipher(std::string_view data, std::string_view key, std::string_view defaultKey, std::uint8_t salt);

}  // namespace casesync::config
