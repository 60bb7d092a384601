// MemDataset: an in-memory dataset — the field list and rows of one data
// packet, edited in place a row at a time ("append/edit … post"), with a log
// of the rows appended and changed since it was loaded, which is what a
// remote dataset sends back to its provider.
//
// Owns its rows. One thread at a time.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "appserver/DataPacket.h"

namespace casesync::appserver {

// A misuse of the dataset or a value that its field cannot take; the text
// says which field and why.
class DatasetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class MemDataset {
 public:
  using Row = std::vector<db::Value>;

  // A changed row that existed when the packet was loaded: its index and the
  // values it was loaded with.
  struct Modification {
    std::size_t row;
    Row original;
  };

  // Replaces fields and rows; empties the change log and ends any edit.
  void load(DataPacket packet);
  void clear() noexcept;

  const std::vector<db::ColumnInfo>& fields() const { return fields_; }
  std::size_t fieldCount() const { return fields_.size(); }
  // Field names compare without regard to ASCII letter case; -1 when absent.
  int findField(std::string_view name) const;
  // Throws DatasetError when absent.
  std::size_t field(std::string_view name) const;

  std::size_t recordCount() const { return rows_.size(); }
  const Row& row(std::size_t index) const { return rows_.at(index); }
  const db::Value& value(std::size_t row, std::size_t field) const { return rows_.at(row).at(field); }

  // Starts a new row (every field null) or an edit of an existing one. Any
  // edit in progress is cancelled first.
  void append();
  void edit(std::size_t row);
  bool editing() const { return buffer_.has_value(); }
  // Sets a field of the row being edited, converted to the field's type.
  // Throws DatasetError when not editing, when the index is past the field
  // list, or when the value cannot be converted ("abc" into an integer field).
  void setValue(std::size_t field, db::Value value);
  // Stores the edited row and notes it in the change log.
  void post();
  void cancel() noexcept { buffer_.reset(); }

  const std::vector<std::size_t>& insertedRows() const { return inserted_; }
  const std::vector<Modification>& modifiedRows() const { return modified_; }
  bool hasChanges() const { return !inserted_.empty() || !modified_.empty(); }
  // Accepts the changes as the new loaded state.
  void clearChanges() noexcept;

 private:
  struct Buffer {
    std::optional<std::size_t> row;  // empty: a new row
    Row values;
  };

  std::vector<db::ColumnInfo> fields_;
  std::vector<Row> rows_;
  std::optional<Buffer> buffer_;
  std::vector<std::size_t> inserted_;
  std::vector<Modification> modified_;
};

}  // namespace casesync::appserver
