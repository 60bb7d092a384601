// The command line of casesync-appserver. Pure; main thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace casesync::appserver {

struct ServerOptions {
  std::string listen = "127.0.0.1";
  int port = 211;
  std::string connectionString;  // from --db
  std::string token;             // the shared county-wide token; empty: none
  std::string unitsFile;         // --units: one credential per unit
  std::string serverName;        // the registered name clients ask for
  std::size_t maxBody = std::size_t{16} << 20;
  std::string tlsCert, tlsKey;
  bool allowAnonymous = false;
  int dbSessions = 4;            // database sessions, each serving one call at a time
  bool help = false;
  std::string newTokenFor;  // `new-token UNITCODE`: print a token and its line, serve nothing
};

// Parses the arguments after the program name. `tokenFromEnvironment` is the
// value of CASESYNC_APPSERVER_TOKEN (or empty); --token overrides it. Throws
// std::invalid_argument with a message for the user on a bad command line.
ServerOptions parseServerOptions(const std::vector<std::string>& args, const std::string& tokenFromEnvironment);

// "--db" takes a SQLite file or a connection string: text with '=' in it is
// taken as a connection string as it stands.
std::string connectionStringForDb(const std::string& db);

// Whether `address` reaches only this machine (127.0.0.0/8, ::1, localhost).
bool isLoopbackAddress(const std::string& address);

// HTTP workers for a pool of `dbSessions`: a client keeps its connection
// for a whole run and a worker serves one connection at a time, so there are
// more workers than sessions; their calls wait for a free session.
std::size_t httpWorkersFor(int dbSessions);

extern const char* const kServerUsage;

}  // namespace casesync::appserver
