/*
 * Converts data packets between their in-memory form and the JSON form, and reads a packet from a
 * database cursor. Column types travel by name through one table. Texts that are not strict UTF-8
 * travel as a hex object and are decoded back to the same bytes. Readers throw MalformedPacket on
 * any shape they do not accept.
 */
#include "appserver/DataPacket.h"

#include <nlohmann/json.hpp>

namespace casesync::appserver {

namespace {

struct TypeName {
  db::ColumnType type;
  std::string_view name;
};
// Searched in order by both lookups. A type or name missing from the table maps to "unknown".
constexpr TypeName kTypeNames[] = {
    {db::ColumnType::Text, "text"},         {db::ColumnType::Integer, "integer"},
    {db::ColumnType::Real, "real"},         {db::ColumnType::Boolean, "boolean"},
    {db::ColumnType::DateTime, "datetime"}, {db::ColumnType::Blob, "blob"},
    {db::ColumnType::Unknown, "unknown"},
};

// Strict UTF-8 as JSON requires it (RFC 3629): no overlong forms, no
// surrogates, nothing above U+10FFFF.
bool isUtf8(std::string_view s) {
  // Walks one encoded character at a time. A lead byte fixes how many continuation bytes follow,
  // and some lead bytes narrow the range of the second byte.
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t extra;
    unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
    if (c < 0x80) { ++i; continue; }
    // Starting at 0xC2 rejects the overlong two-byte leads 0xC0 and 0xC1. E0 and F0 raise the
    // second byte's minimum against overlong forms. ED caps the second byte to exclude surrogates,
    // and F4 caps it at U+10FFFF. Leads from F5 up, and stray continuation bytes, fall to the
    // final return false.
    if (c >= 0xC2 && c <= 0xDF) extra = 1;
    else if (c == 0xE0) extra = 2, low = 0xA0;
    else if (c == 0xED) extra = 2, high = 0x9F;
    else if (c >= 0xE1 && c <= 0xEF) extra = 2;
    else if (c == 0xF0) extra = 3, low = 0x90;
    else if (c == 0xF4) extra = 3, high = 0x8F;
    else if (c >= 0xF1 && c <= 0xF3) extra = 3;
    else return false;
    // Fewer than `extra` bytes remain after the lead. For example, a three-byte lead at the
    // second-to-last position finds 2 <= 2 and fails.
    if (s.size() - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      // Only the second byte uses the narrowed range; later bytes must lie in 0x80–0xBF.
      if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return false;
    }
    i += extra + 1;
  }
  return true;
}

constexpr char kHexDigits[] = "0123456789abcdef";

// Accepts either letter case and returns -1 for anything else, which valueFromJson turns into an
// error.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string_view columnTypeName(db::ColumnType type) {
  for (const auto& t : kTypeNames)
    if (t.type == type) return t.name;
  return "unknown";
}

db::ColumnType columnTypeFromName(std::string_view name) {
  for (const auto& t : kTypeNames)
    if (t.name == name) return t.type;
  return db::ColumnType::Unknown;
}

// Checks the kinds in order. A value that is not null, text, integer or real is written as its
// boolean.
nlohmann::json valueToJson(const db::Value& value) {
  if (value.isNull()) return nullptr;
  if (value.isText()) {
    if (isUtf8(value.text())) return value.text();
    // A JSON text must be UTF-8, and one case's damaged bytes must not fail
    // the packet that carries a hundred others: such a text travels as the
    // hex of its bytes and arrives exactly as it was.
    std::string hex;
    hex.reserve(value.text().size() * 2);
    // Two lowercase digits per byte, high nibble first: byte 0xC3 becomes "c3".
    for (unsigned char c : value.text()) hex += {kHexDigits[c >> 4], kHexDigits[c & 0x0F]};
    return {{std::string(kTextBytesKey), std::move(hex)}};
  }
  if (value.isInteger()) return value.integer();
  if (value.isReal()) return value.real();
  return value.boolean();
}

db::Value valueFromJson(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return {};
    case nlohmann::json::value_t::string: return db::Value(value.get<std::string>());
    case nlohmann::json::value_t::boolean: return db::Value(value.get<bool>());
    case nlohmann::json::value_t::number_integer: return db::Value(value.get<std::int64_t>());
    // Values above INT64_MAX, such as 2^63, become a real because an integer Value cannot hold
    // them.
    case nlohmann::json::value_t::number_unsigned: {
      auto n = value.get<std::uint64_t>();
      if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return db::Value(static_cast<double>(n));
      return db::Value(static_cast<std::int64_t>(n));
    }
    case nlohmann::json::value_t::number_float: return db::Value(value.get<double>());
    case nlohmann::json::value_t::object: {
      auto hex = value.find(std::string(kTextBytesKey));
      // Only an object whose single member is "bytes", holding a string of even length, is
      // decoded. Anything else breaks out to the throw below.
      if (value.size() != 1 || hex == value.end() || !hex->is_string() || hex->get_ref<const std::string&>().size() % 2)
        break;
      const std::string& digits = hex->get_ref<const std::string&>();
      std::string bytes;
      bytes.reserve(digits.size() / 2);
      for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int hi = hexValue(digits[i]), lo = hexValue(digits[i + 1]);
        if (hi < 0 || lo < 0) throw MalformedPacket("\"" + std::string(kTextBytesKey) + "\" must hold hex digits");
        // "c3" gives 12*16+3 = 195, the byte 0xC3.
        bytes += static_cast<char>(hi * 16 + lo);
      }
      return db::Value(std::move(bytes));
    }
    default: break;
  }
  throw MalformedPacket("a field value must be null, a text, a number, a boolean or {\"" + std::string(kTextBytesKey) +
                        "\": hex}");
}

// Keeps field order and each row's value order. Row lengths are written as they are, without being
// checked against the field list.
nlohmann::json packetToJson(const DataPacket& packet) {
  nlohmann::json fields = nlohmann::json::array();
  for (const auto& f : packet.fields)
    fields.push_back({{"name", f.name}, {"type", columnTypeName(f.type)}});
  nlohmann::json rows = nlohmann::json::array();
  for (const auto& row : packet.rows) {
    nlohmann::json r = nlohmann::json::array();
    for (const auto& v : row) r.push_back(valueToJson(v));
    rows.push_back(std::move(r));
  }
  return {{"fields", std::move(fields)}, {"rows", std::move(rows)}};
}

DataPacket packetFromJson(const nlohmann::json& json) {
  if (!json.is_object()) throw MalformedPacket("a data packet must be a JSON object");
  auto fields = json.find("fields");
  auto rows = json.find("rows");
  if (fields == json.end() || !fields->is_array())
    throw MalformedPacket("a data packet needs a \"fields\" list");
  if (rows == json.end() || !rows->is_array()) throw MalformedPacket("a data packet needs a \"rows\" list");

  DataPacket packet;
  packet.fields.reserve(fields->size());
  for (const auto& f : *fields) {
    // The type is optional: when missing or not a string it reads as Unknown, while a missing name
    // fails the packet.
    auto name = f.is_object() ? f.find("name") : f.end();
    if (!f.is_object() || name == f.end() || !name->is_string())
      throw MalformedPacket("every packet field needs a \"name\" text");
    auto type = f.find("type");
    packet.fields.push_back(
        {name->get<std::string>(),
         type != f.end() && type->is_string() ? columnTypeFromName(type->get<std::string>()) : db::ColumnType::Unknown});
  }
  packet.rows.reserve(rows->size());
  for (const auto& r : *rows) {
    if (!r.is_array() || r.size() != packet.fields.size())
      throw MalformedPacket("packet row " + std::to_string(packet.rows.size() + 1) + " does not have " +
                            std::to_string(packet.fields.size()) + " values");
    std::vector<db::Value> row;
    row.reserve(r.size());
    for (const auto& v : r) row.push_back(valueFromJson(v));
    packet.rows.push_back(std::move(row));
  }
  return packet;
}

DataPacket readPacket(db::Cursor& cursor, bool fetchRows, std::size_t maxRows) {
  DataPacket packet;
  packet.fields = cursor.columns();
  if (!fetchRows) return packet;
  const std::size_t n = packet.fields.size();
  // The limit is tested before next(), so once maxRows rows are read the cursor is not advanced
  // again. With maxRows 0 the cursor is not moved at all.
  while (packet.rows.size() < maxRows && cursor.next()) {
    std::vector<db::Value> row;
    row.reserve(n);
    for (std::size_t i = 0; i < n; ++i) row.push_back(cursor.value(i));
    packet.rows.push_back(std::move(row));
  }
  return packet;
}

}  // namespace casesync::appserver
