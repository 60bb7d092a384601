#include "ServerOptions.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "appserver/Wire.h"

namespace casesync::appserver {

const char* const kServerUsage =
    "usage: casesync-appserver --db FILE|CONNSTR [--listen ADDR] [--port N] [--token SECRET] [--name NAME]\n"
    "                          [--db-sessions N]\n"
    "  --db FILE|CONNSTR  a SQLite file, or a connection string such as\n"
    "                     \"Provider=MSDASQL;DSN=kv\" or \"Provider=MSDASQL;Driver=MariaDB Unicode;\n"
    "                     Server=HOST;Port=3306;Database=DB;UID=USER;PWD=SECRET\" for MariaDB\n"
    "                     (each session is put in Oracle mode by the server)\n"
    "  --listen ADDR      address to listen on (default 127.0.0.1)\n"
    "  --port N           TCP port (default 211; 0 takes any free port)\n"
    "  --token SECRET     require \"Authorization: Bearer SECRET\" on every call; the\n"
    "                     environment variable CASESYNC_APPSERVER_TOKEN does the same\n"
    "                     without showing the secret in the process list\n"
    "  --name NAME        registered server name clients connect to (default prjKvSys.KvSys)\n"
    "  --db-sessions N    database sessions, each serving one call at a time (default 4);\n"
    "                     a session lost with the database is opened again when it is back\n"
    "GET /health answers 200 while the database answers, 503 when not; GET /metrics\n"
    "gives call, duration, row and session figures in the Prometheus text format.\n"
    "Prints \"casesync-appserver listening on ADDR:PORT\" when ready; one log line per\n"
    "call goes to standard error. SIGINT or SIGTERM stops it.\n";

std::string connectionStringForDb(const std::string& db) {
  if (db.find('=') != std::string::npos) return db;
  return "Provider=SQLite;Data Source=" + db;
}

std::size_t httpWorkersFor(int dbSessions) { return static_cast<std::size_t>(std::max(16, dbSessions * 4)); }

ServerOptions parseServerOptions(const std::vector<std::string>& args, const std::string& tokenFromEnvironment) {
  ServerOptions o;
  o.token = tokenFromEnvironment;
  o.serverName = std::string(wire::DefaultServerName);
  std::string db;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      o.help = true;
      return o;
    }
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
      return args[++i];
    };
    if (a == "--listen") {
      o.listen = value();
    } else if (a == "--port") {
      const std::string& v = value();
      int port = -1;
      auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), port);
      if (ec != std::errc() || end != v.data() + v.size() || port < 0 || port > 65535)
        throw std::invalid_argument("--port takes a number from 0 to 65535, not \"" + v + "\"");
      o.port = port;
    } else if (a == "--db") {
      db = value();
    } else if (a == "--token") {
      o.token = value();
    } else if (a == "--db-sessions") {
      const std::string& v = value();
      int n = 0;
      auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
      if (ec != std::errc() || end != v.data() + v.size() || n < 1 || n > 256)
        throw std::invalid_argument("--db-sessions takes a number from 1 to 256, not \"" + v + "\"");
      o.dbSessions = n;
    } else if (a == "--name") {
      o.serverName = value();
    } else {
      throw std::invalid_argument("unknown argument \"" + a + "\"");
    }
  }
  if (db.empty()) throw std::invalid_argument("--db is required");
  if (o.listen.empty()) throw std::invalid_argument("--listen needs an address");
  o.connectionString = connectionStringForDb(db);
  return o;
}

}  // namespace casesync::appserver
