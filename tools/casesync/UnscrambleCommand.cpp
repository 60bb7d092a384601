// casesync unscramble STORED
//
// STORED is taken byte for byte as it stands in the configuration file (the
// scrambled form is meant to be printable ASCII); the plain value is GBK and
// is printed in UTF-8. An administrator uses it to check a stored value.
#include "Subcommand.h"
#include "config/Scramble.h"
#include "text/Gbk.h"

namespace casesync::cli {

int runUnscramble(Arguments args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) {
    err << "usage: casesync unscramble STORED\n";
    return ExitUsage;
  }
  if (args[0].size() <= 4)
    err << "casesync unscramble: a stored value of 4 characters or fewer holds nothing; it reads as empty\n";
  const std::string plain = config::ScrambleText(args[0], config::ScrambleMode::Unscramble);
  out << text::gbkToUtf8(plain, text::OnInvalid::Replace) << "\n";
  return ExitOk;
}

}  // namespace casesync::cli
