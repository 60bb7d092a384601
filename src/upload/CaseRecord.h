// CaseRecord and CaseLayout: one pending case as the upload holds it while it
// works through a batch, and the column list that all records of the batch
// share.
//
// The upload writes the local Child table (marking cases, merging elsewhere
// cases) while it works through a batch read from that same table, so a batch
// is copied out of its cursor before any case is written; at most MaxCount
// records are alive at a time. The layout resolves once per batch the roles
// the statement builders need, so building a statement does no name look-ups.
//
// Plain values; one thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "db/Connection.h"
#include "text/Blanks.h"

namespace casesync::upload {

// How the upload's statements treat a column (everything not named here is
// sent as its text in an SQL literal).
enum class UploadColumnRole { Plain, UploadTime, Selection, ServedBy, Status };

class CaseLayout {
 public:
  // Throws db::Error (42S22) when a column the upload addresses by name is missing.
  explicit CaseLayout(const std::vector<db::ColumnInfo>& columns);

  std::size_t size() const { return names_.size(); }
  const std::string& name(std::size_t i) const { return names_[i]; }
  UploadColumnRole role(std::size_t i) const { return roles_[i]; }
  db::ColumnType type(std::size_t i) const { return types_[i]; }
  // Whether the column belongs to the vaccination set a restricted ("BBB"
  // elsewhere) case may change on the server.
  bool inRestrictedSet(std::size_t i) const { return restricted_[i]; }
  // Position of a column by name (ASCII letters without case), or -1.
  int find(std::string_view name) const;
  // Position of a column by name; throws db::Error (42S22) when the table lacks it.
  std::size_t require(std::string_view name) const;

  // Positions of the columns every case step reads.
  std::size_t id, status, flag, elsewhere, cardKind, area, code, childName, birth;
  int selection = -1;  // 选择, when the table has it

 private:
  std::vector<std::string> names_;
  std::vector<UploadColumnRole> roles_;
  std::vector<db::ColumnType> types_;
  std::vector<bool> restricted_;
};

struct CaseRecord {
  std::vector<std::string> text;  // each column's text form as the database returns it; null reads empty
  std::vector<bool> null;         // which columns were null: a missing date or number goes as NULL
  bool selected = false;          // 选择 read as a truth value; empty or null is false

  const std::string& operator[](std::size_t column) const { return text[column]; }
};

// Copies the cursor's current row.
CaseRecord readCaseRecord(const db::Cursor& cursor, const CaseLayout& layout);

// Case values are trimmed as every other reader trims them: the identifier
// at both ends, as the server compares it; status letters and flags at the
// end, as the database compares them, where 'X ' equals 'X'.
using text::trimmed;
using text::trimmedRight;

}  // namespace casesync::upload
