// Who may call: the units file, the tokens it stands for, the shared
// county token, and what the server's command line does with them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "AppServerProcess.h"
#include "Credentials.h"
#include "TokenCheck.h"
#include "support/TempDir.h"

namespace casesync::testing {
namespace {

using appserver::Credentials;

// The comparison is exact: empty, shorter, longer, differently cased and one-letter-off texts are
// all unequal, while two empty texts are equal.
TEST(TokenCheck, EqualOnlyForTheSameText) {
  EXPECT_TRUE(appserver::tokensEqual("s3cret", "s3cret"));
  for (const char* wrong : {"", "s3cre", "s3cret!", "S3cret", "x3cret"})
    EXPECT_FALSE(appserver::tokensEqual(wrong, "s3cret"));
  EXPECT_TRUE(appserver::tokensEqual("", ""));
}

// The file may hold comment lines, blank lines, trailing comments and leading spaces. Each entry
// maps a token to a unit, and identify finds the caller by its token.
TEST(Credentials, UnitsFileLinesAndTheCallersTheyAdmit) {
  testsupport::TempDir dir("units");
  const auto file = dir.file("units");
  std::ofstream(file) << "# county units\n\n"
                      << appserver::unitsFileLine("32010201", "alpha") << "   # the first\n"
                      << "  " << appserver::unitsFileLine("32020301", "beta") << "\n";
  // "shared" is the county token: it identifies a county-wide caller rather than a unit.
  const Credentials credentials("shared", appserver::readUnitsFile(file));
  EXPECT_EQ(credentials.identify("alpha")->unit, "32010201");
  EXPECT_EQ(credentials.identify("beta")->unit, "32020301");
  EXPECT_TRUE(credentials.identify("shared")->countyWide());
  // The lookup is exact, so a prefix, a trailing space, an unknown token or a change of case finds
  // no caller.
  for (const char* refused : {"", "alph", "alpha ", "gamma", "SHARED"}) EXPECT_FALSE(credentials.identify(refused));
  EXPECT_TRUE(Credentials().identify("")->countyWide());  // no token configured: everyone, county-wide

  const std::string hash = appserver::sha256Hex("x");
  const std::string bad[] = {
      "32010201\n",                              // no credential
      "32010201 sha256:abc\n",                   // short
      "32010201 md5:" + hash + "\n",             // not sha256
      "32010201 sha256:" + hash + " more\n",     // a third word
      "# only comments\n",
  };
  // Each malformed text overwrites the same file and must make readUnitsFile throw; a file holding
  // only comments counts as malformed as well.
  for (const std::string& text : bad) {
    std::ofstream(file, std::ios::trunc) << text;
    EXPECT_THROW(appserver::readUnitsFile(file), std::runtime_error) << text;
  }
  std::ofstream(file, std::ios::trunc) << appserver::unitsFileLine("A", "same") << "\n"
                                       << appserver::unitsFileLine("B", "same") << "\n";
  // Two units sharing one token are refused, and so is a file that does not exist.
  EXPECT_THROW(appserver::readUnitsFile(file), std::runtime_error);
  EXPECT_THROW(appserver::readUnitsFile(dir.file("missing")), std::runtime_error);
}

// Runs the server binary through the shell, with stdout captured in a temporary file, stderr
// discarded and stdin empty. It returns the exit code, or -1 when the process did not exit
// normally, such as when a signal killed it.
int runServer(const std::string& args, std::string* out = nullptr) {
  testsupport::TempDir dir("cli");
  const std::string command = "'" + testsupport::AppServerProcess::binary().string() + "' " + args + " >'" +
                              dir.file("out").string() + "' 2>/dev/null </dev/null";
  const int raw = std::system(command.c_str());
  if (out) {
    std::ifstream in(dir.file("out"));
    std::stringstream s;
    s << in.rdbuf();
    *out = s.str();
  }
  // std::system returns a wait status, which WIFEXITED and WEXITSTATUS unpack into the exit code.
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(ServerCommandLine, NewTokenAndExitStatuses) {
  std::string out;
  // new-token prints the token on its first line and the matching units-file line on its second.
  ASSERT_EQ(runServer("new-token 32010201", &out), 0);
  std::istringstream lines(out);
  std::string token, line;
  std::getline(lines, token);
  std::getline(lines, line);
  EXPECT_EQ(token.size(), 64u);
  EXPECT_EQ(line, appserver::unitsFileLine("32010201", token));
  std::string second;
  runServer("new-token 32010201", &second);
  // A second call for the same unit gives a different token, so the token is not derived from the
  // unit code alone.
  EXPECT_NE(second.substr(0, 64), token);

  testsupport::TempDir dir("cli");
  const std::string db = " --db '" + dir.file("server.db").string() + "'";
  // Usage errors exit with 64: an unknown option, a missing or unusable unit code, listening on
  // all addresses with no token, and a lone certificate option. A units file that cannot be read
  // exits with 1 instead.
  EXPECT_EQ(runServer("--no-such-option"), 64);
  EXPECT_EQ(runServer("new-token"), 64);
  EXPECT_EQ(runServer("new-token '#1'"), 64);
  EXPECT_EQ(runServer("--listen 0.0.0.0 --port 0" + db), 64);  // the network with no token
  EXPECT_EQ(runServer("--tls-cert only.pem" + db), 64);
  EXPECT_EQ(runServer("--units '" + dir.file("missing").string() + "'" + db), 1);
}

}  // namespace
}  // namespace casesync::testing
