// DataPacket: the rows of one query as they travel between the application
// server and the plug-in — the field list (name and type, in column order)
// and the rows, each a list of values in that order.
//
// JSON form: {"fields": [{"name": "儿童内码", "type": "text"}, …],
//             "rows": [[value, …], …]}
// where a value is null, a string, a number or a boolean; a text that is not
// valid UTF-8 (which a JSON string cannot hold) is {"bytes": "<hex of its
// bytes>"}. Plain values, no ownership; any thread.
#pragma once

#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "db/Connection.h"
#include "db/Value.h"

namespace casesync::appserver {

struct DataPacket {
  std::vector<db::ColumnInfo> fields;
  std::vector<std::vector<db::Value>> rows;
};

// A packet or request whose JSON does not have the documented shape.
class MalformedPacket : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The key of the form that carries a text which is not valid UTF-8.
inline constexpr std::string_view kTextBytesKey = "bytes";

std::string_view columnTypeName(db::ColumnType type);
// Unknown names read as ColumnType::Unknown rather than failing: a newer
// server may know more types than this client.
db::ColumnType columnTypeFromName(std::string_view name);

nlohmann::json valueToJson(const db::Value& value);
// Throws MalformedPacket for arrays and for objects other than the bytes form.
db::Value valueFromJson(const nlohmann::json& value);

nlohmann::json packetToJson(const DataPacket& packet);
// Throws MalformedPacket when fields or rows are missing or mistyped, or a
// row's length differs from the field list's.
DataPacket packetFromJson(const nlohmann::json& json);

// Reads the cursor's field list and, unless fetchRows is false, its rows (at
// most maxRows of them).
DataPacket readPacket(db::Cursor& cursor, bool fetchRows = true,
                      std::size_t maxRows = std::numeric_limits<std::size_t>::max());

}  // namespace casesync::appserver
