// The wire contract between the application-server link (SocketApp, in the
// plug-in) and casesync-appserver: endpoint paths, the token header and the
// identity the handshake names. Both sides include this file, so a path is
// spelt once.
//
// Every call is an HTTP/1.1 POST with a JSON object as body and answer. A
// refused or failed call answers with a 4xx/5xx status and {"error": text}
// (plus "sqlState" when the database refused it). Constants only; any thread.
#pragma once

#include <string_view>

namespace casesync::appserver::wire {

// Handshake: {"server": registered name, "classId": text} -> {"server": name}.
inline constexpr std::string_view Connect = "/connect";

// Remote methods: /method/<name>.
//   GetServerDateTime  {}                 -> {"value": "YYYY-MM-DD HH:NN:SS.zzz"}
//   GetChildData       {"command": text}  -> {"packet": packet, "count": rows}
//   pExeSql            {"command": text}  -> {"rowsAffected": n}
inline constexpr std::string_view MethodPrefix = "/method/";
inline constexpr std::string_view GetServerDateTime = "GetServerDateTime";
inline constexpr std::string_view GetChildData = "GetChildData";
inline constexpr std::string_view pExeSql = "pExeSql";

// Remote datasets: /provider/<name>/<operation>.
//   open     {"command", "fetchRows": bool}                 -> {"packet"}
//   apply    {"command", "maxErrors", "fields": [names],
//             "inserted": [[values]],
//             "modified": [{"original": [values], "current": [values]}]}
//                                                           -> {"errorCount", "errors": [{"row", "message"}]}
//   execute  {"command"}                                    -> {"rowsAffected"}
// maxErrors -1 tolerates any number of row errors; otherwise the provider
// stops at the row error that exceeds it.
inline constexpr std::string_view ProviderPrefix = "/provider/";
inline constexpr std::string_view Open = "open";
inline constexpr std::string_view Apply = "apply";
inline constexpr std::string_view Execute = "execute";

inline constexpr std::string_view OraAddProvider = "OraAddProvider";
inline constexpr std::string_view OraPrdTranMain = "OraPrdTranMain";

// A server that requires a token refuses any call without
// "Authorization: Bearer <token>".
inline constexpr std::string_view AuthorizationHeader = "Authorization";
inline constexpr std::string_view BearerPrefix = "Bearer ";

// The registered name clients ask for unless configured otherwise, and the
// class identifier that goes with it. The handshake carries the identifier
// so a server log shows which client build called; only the name is checked.
inline constexpr std::string_view DefaultServerName = "prjKvSys.KvSys";
inline constexpr std::string_view ServerClassId = "{5C3A8E21-7F4B-4D69-A1E2-90B6C4D7F318}";

inline constexpr std::string_view JsonContentType = "application/json";
// Bodies compressed both ways when both ends have zlib: the client asks for
// compressed answers, the server names what it takes in every answer.
inline constexpr std::string_view AcceptEncodingHeader = "Accept-Encoding";
inline constexpr std::string_view CompressedEncodings = "gzip, deflate";

}  // namespace casesync::appserver::wire
