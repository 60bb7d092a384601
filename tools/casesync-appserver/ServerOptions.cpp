/*
 * Turns the program's arguments into ServerOptions, checking each numeric value and the pairing of
 * options. It also holds the usage text and the helpers that derive the connection string, judge
 * whether the listen address is local and size the HTTP worker pool. parseServerOptions reads
 * arguments left to right, so a repeated option's last value wins. It checks required and paired
 * options only after the loop.
 */
#include "ServerOptions.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "appserver/Wire.h"

namespace casesync::appserver {

// The defaults it names for --listen, --port, --max-body and --db-sessions are those of the
// ServerOptions initializers.
const char* const kServerUsage =
    "usage: casesync-appserver --db FILE|CONNSTR [--listen ADDR] [--port N] [--units FILE]\n"
    "                          [--token SECRET] [--tls-cert FILE --tls-key FILE] [--max-body BYTES]\n"
    "                          [--allow-anonymous] [--db-sessions N] [--name NAME]\n"
    "       casesync-appserver new-token UNITCODE\n"
    "  --db FILE|CONNSTR  a SQLite file, or a connection string such as\n"
    "                     \"Provider=MSDASQL;DSN=kv\" or \"Provider=MSDASQL;Driver=MariaDB Unicode;\n"
    "                     Server=HOST;Port=3306;Database=DB;UID=USER;PWD=SECRET\" for MariaDB\n"
    "                     (each session is put in Oracle mode by the server)\n"
    "  --listen ADDR      address to listen on (default 127.0.0.1)\n"
    "  --port N           TCP port (default 211; 0 takes any free port)\n"
    "  --units FILE       one line per unit, \"UNITCODE sha256:HEX\" ('#' starts a comment);\n"
    "                     a unit's token admits that unit's own cases only\n"
    "  --token SECRET     one shared token with county-wide rights (\"Authorization: Bearer\n"
    "                     SECRET\"); CASESYNC_APPSERVER_TOKEN does the same without showing\n"
    "                     the secret in the process list\n"
    "  --tls-cert FILE    serve HTTPS with this PEM certificate (chain) ...\n"
    "  --tls-key FILE     ... and this PEM private key\n"
    "  --max-body BYTES   larger request bodies are refused (default 16 MiB)\n"
    "  --allow-anonymous  serve a non-loopback address without any token\n"
    "  --name NAME        registered server name clients connect to (default prjKvSys.KvSys)\n"
    "  --db-sessions N    database sessions, each serving one call at a time (default 4);\n"
    "                     a session lost with the database is opened again when it is back\n"
    "GET /health answers 200 while the database answers, 503 when not; GET /metrics\n"
    "gives call, duration, row and session figures in the Prometheus text format.\n"
    "new-token prints a fresh token (for the unit's [AppServer] Token) on its first line and\n"
    "the line for the units file on its second.\n"
    "Prints \"casesync-appserver listening on ADDR:PORT\" when ready; one log line per\n"
    "call goes to standard error. SIGINT or SIGTERM stops it. Exits 64 on a usage error.\n";

std::string connectionStringForDb(const std::string& db) {
  // "cases.db" becomes "Provider=SQLite;Data Source=cases.db", while "DSN=kv" passes unchanged.
  if (db.find('=') != std::string::npos) return db;
  return "Provider=SQLite;Data Source=" + db;
}

bool isLoopbackAddress(const std::string& address) {
  return address.rfind("127.", 0) == 0 || address == "::1" || address == "localhost";
}

namespace {

template <class Number>
Number numberArgument(const std::string& option, const std::string& v, Number low, Number high) {
  Number n{};
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  // The whole text must be a number within [low, high]. "80" passes for --port, while "80x", "" or
  // "70000" throws with the option's name and range. For std::size_t a leading minus is not
  // parsed, so "-1" fails too.
  if (ec != std::errc() || end != v.data() + v.size() || n < low || n > high)
    throw std::invalid_argument(option + " takes a number from " + std::to_string(low) + " to " +
                                std::to_string(high) + ", not \"" + v + "\"");
  return n;
}

}  // namespace

// Four workers per session with a floor of 16: 4 sessions give 16, 10 give 40.
std::size_t httpWorkersFor(int dbSessions) { return static_cast<std::size_t>(std::max(16, dbSessions * 4)); }

ServerOptions parseServerOptions(const std::vector<std::string>& args, const std::string& tokenFromEnvironment) {
  ServerOptions o;
  o.token = tokenFromEnvironment;
  o.serverName = std::string(wire::DefaultServerName);
  // new-token is recognised only as the first argument and needs exactly one more; it returns
  // before --db is demanded.
  if (!args.empty() && args[0] == "new-token") {
    if (args.size() != 2) throw std::invalid_argument("new-token takes one unit code");
    o.newTokenFor = args[1];
    return o;
  }
  std::string db;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Returns at once, so later arguments go unchecked and --db is not required; a bad earlier
    // argument has already thrown.
    if (a == "--help" || a == "-h") {
      o.help = true;
      return o;
    }
    // Takes the next argument and moves i past it, so the loop never reads a value as an option;
    // an option at the end of the line throws.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
      return args[++i];
    };
    if (a == "--listen") o.listen = value();
    else if (a == "--port") o.port = numberArgument(a, value(), 0, 65535);
    else if (a == "--db") db = value();
    else if (a == "--token") o.token = value();
    else if (a == "--units") o.unitsFile = value();
    else if (a == "--name") o.serverName = value();
    else if (a == "--tls-cert") o.tlsCert = value();
    else if (a == "--tls-key") o.tlsKey = value();
    else if (a == "--max-body") o.maxBody = numberArgument<std::size_t>(a, value(), 1024, std::size_t{1} << 32);
    else if (a == "--db-sessions") o.dbSessions = numberArgument(a, value(), 1, 256);
    else if (a == "--allow-anonymous") o.allowAnonymous = true;
    else throw std::invalid_argument("unknown argument \"" + a + "\"");
  }
  // These checks see final values: an explicit --listen "" overwrote the default and is refused
  // here.
  if (db.empty()) throw std::invalid_argument("--db is required");
  if (o.listen.empty()) throw std::invalid_argument("--listen needs an address");
  // Certificate and key come both or neither.
  if (o.tlsCert.empty() != o.tlsKey.empty()) throw std::invalid_argument("--tls-cert and --tls-key go together");
  o.connectionString = connectionStringForDb(db);
  return o;
}

}  // namespace casesync::appserver
