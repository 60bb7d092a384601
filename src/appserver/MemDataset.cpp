/*
 * Holds one packet's fields and rows and edits them through a single row buffer. append or edit
 * fills the buffer, setValue converts each value to its field's type, and post stores the row.
 * post also logs the row as inserted or as modified together with its loaded values. load and
 * clearChanges reset that log, and load and clear end any edit.
 */
#include "appserver/MemDataset.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "text/AsciiCase.h"
#include "text/Blanks.h"

namespace casesync::appserver {

namespace {

[[noreturn]] void cannotTake(const db::ColumnInfo& field, const db::Value& value, std::string_view kind) {
  throw DatasetError("'" + value.toText() + "' is not a valid " + std::string(kind) + " value for field " +
                     field.name);
}

// Converts a value to what the field stores. Text fields take anything in its
// text form; numeric and boolean fields take only what reads as such, so a
// row that a server column could not hold fails here, before it is sent.
db::Value convertForField(const db::ColumnInfo& field, db::Value value) {
  // Null fits every field type.
  if (value.isNull()) return value;
  switch (field.type) {
    case db::ColumnType::Text:
      return value.isText() ? value : db::Value(value.toText());
    case db::ColumnType::Integer: {
      if (value.isInteger()) return value;
      // true becomes 1 and false becomes 0.
      if (value.isBoolean()) return db::Value(std::int64_t{value.boolean() ? 1 : 0});
      if (value.isReal()) {
        double d = value.real();
        // Only whole reals within the int64 range convert: 3.0 gives 3, while 3.5 fails.
        if (std::trunc(d) == d && std::fabs(d) < 9.2e18) return db::Value(static_cast<std::int64_t>(d));
        cannotTake(field, value, "integer");
      }
      std::string t(text::trimmed(value.text()));
      // Blank text stores null in numeric and boolean fields.
      if (t.empty()) return {};
      std::int64_t n = 0;
      // Decimal only; from_chars takes no leading '+', so "+5" and "12abc" fail.
      auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
      if (ec != std::errc() || end != t.data() + t.size()) cannotTake(field, value, "integer");
      return db::Value(n);
    }
    case db::ColumnType::Real: {
      if (value.isReal()) return value;
      if (value.isInteger()) return db::Value(static_cast<double>(value.integer()));
      if (value.isBoolean()) return db::Value(value.boolean() ? 1.0 : 0.0);
      std::string t(text::trimmed(value.text()));
      if (t.empty()) return {};
      double d = 0;
      // from_chars reads without regard to locale, so "1.5" converts under any locale.
      auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
      if (ec != std::errc() || end != t.data() + t.size()) cannotTake(field, value, "floating point");
      return db::Value(d);
    }
    case db::ColumnType::Boolean: {
      if (value.isBoolean()) return value;
      if (value.isInteger()) return db::Value(value.integer() != 0);
      if (value.isReal()) return db::Value(value.real() != 0.0);
      std::string t(text::trimmed(value.text()));
      if (t.empty()) return {};
      // "1" and "true" in any ASCII case are true; "0" and "false" are false.
      if (t == "1" || text::equalsIgnoringAsciiCase(t, "true")) return db::Value(true);
      if (t == "0" || text::equalsIgnoringAsciiCase(t, "false")) return db::Value(false);
      // cannotTake never returns, so no case falls through.
      cannotTake(field, value, "boolean");
    }
    // DateTime, Blob and Unknown fields keep the value as given.
    default:
      return value;
  }
}

}  // namespace

void MemDataset::load(DataPacket packet) {
  fields_ = std::move(packet.fields);
  rows_ = std::move(packet.rows);
  buffer_.reset();
  clearChanges();
}

void MemDataset::clear() noexcept {
  fields_.clear();
  rows_.clear();
  buffer_.reset();
  clearChanges();
}

int MemDataset::findField(std::string_view name) const {
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    const auto& f = fields_[i].name;
    // The first name matching without regard to case wins.
    if (text::equalsIgnoringAsciiCase(f, name))
      return static_cast<int>(i);
  }
  return -1;
}

std::size_t MemDataset::field(std::string_view name) const {
  int i = findField(name);
  if (i < 0) throw DatasetError("field " + std::string(name) + " not found");
  return static_cast<std::size_t>(i);
}

// The new row has one null per field; nothing is stored until post.
void MemDataset::append() { buffer_ = Buffer{std::nullopt, Row(fields_.size())}; }

void MemDataset::edit(std::size_t row) {
  if (row >= rows_.size()) throw DatasetError("row " + std::to_string(row) + " does not exist");
  // Works on a copy, so rows_ is unchanged until post and cancel discards the edit.
  buffer_ = Buffer{row, rows_[row]};
}

void MemDataset::setValue(std::size_t field, db::Value value) {
  if (!buffer_) throw DatasetError("dataset not in edit or insert mode");
  if (field >= fields_.size())
    throw DatasetError("field index " + std::to_string(field) + " out of range (" + std::to_string(fields_.size()) +
                       " fields)");
  // When conversion throws, the buffer keeps its previous value for the field and the edit stays
  // open.
  buffer_->values[field] = convertForField(fields_[field], std::move(value));
}

void MemDataset::post() {
  if (!buffer_) throw DatasetError("dataset not in edit or insert mode");
  Buffer b = std::move(*buffer_);
  buffer_.reset();
  if (!b.row) {
    // A new row's index is logged as inserted.
    inserted_.push_back(rows_.size());
    rows_.push_back(std::move(b.values));
    return;
  }
  std::size_t r = *b.row;
  // A row appended since load, or one already logged, is not logged again. The first original
  // values therefore survive repeated edits of the same row.
  bool known = std::find(inserted_.begin(), inserted_.end(), r) != inserted_.end() ||
               std::any_of(modified_.begin(), modified_.end(), [r](const Modification& m) { return m.row == r; });
  if (!known) modified_.push_back({r, rows_[r]});
  rows_[r] = std::move(b.values);
}

// Rows stay as they are; only the log is emptied.
void MemDataset::clearChanges() noexcept {
  inserted_.clear();
  modified_.clear();
}

}  // namespace casesync::appserver
