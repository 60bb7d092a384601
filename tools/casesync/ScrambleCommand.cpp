// casesync scramble VALUE
//
// VALUE is typed in UTF-8; the configuration file holds GBK, so the value is
// converted to GBK first and the scrambled bytes are printed exactly as they
// belong in the file. For the usual values (addresses, ports, phone numbers,
// ASCII passwords) those bytes are printable ASCII to paste into the file.
// Otherwise a note on stderr says so: the output should then be redirected
// into the file rather than copied from the terminal.
#include <algorithm>

#include "Subcommand.h"
#include "config/Scramble.h"
#include "text/Gbk.h"

namespace casesync::cli {

int runScramble(Arguments args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) {
    err << "usage: casesync scramble VALUE\n";
    return ExitUsage;
  }
  std::string plain;
  try {
    plain = text::utf8ToGbk(args[0]);
  } catch (const text::EncodingError& e) {
    err << "casesync scramble: VALUE must be UTF-8 text that GBK can hold (" << e.what() << ")\n";
    return ExitUsage;
  }
  std::string stored;
  try {
    stored = config::ScrambleText(plain, config::ScrambleMode::Scramble);
  } catch (const config::ScrambleError& e) {
    err << "casesync scramble: " << e.what() << "\n";
    return ExitFailed;
  }
  out << stored << "\n";
  const bool printable = std::all_of(stored.begin(), stored.end(), [](char c) { return c > 0x20 && c < 0x7F; });
  if (!printable)
    err << "casesync scramble: the value holds bytes outside printable ASCII; "
           "redirect it into the file instead of copying it from the terminal\n";
  return ExitOk;
}

}  // namespace casesync::cli
