// ForwardStatement: the one statement that puts a local case on a further
// server level — "IF (SELECT COUNT(*) …)>0 BEGIN UPDATE … END ELSE BEGIN
// INSERT … END" — built from the case's columns in the local column order.
//
// Unlike the direct upload, the forwarded copy is the local record as it is
// (status letter, upload flag, upload time and serving unit included), with
// every value trimmed; an update leaves a server value alone where the local
// one is null or blank, while the insert sends every column: blanks as '',
// but a null or blank date, number or boolean as NULL.
//
// Every value between apostrophes goes through the SQL literal routine, and a
// value that should stand bare (a number) but is no number is quoted instead,
// so no value of a case can change what the statement does.
//
// Immutable layout, plain case values; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "db/Connection.h"

namespace casesync::upload {

// How a column travels in the set list.
enum class ForwardColumnKind {
  Selection,  // 选择: always set, '1' or '0'
  Text,       // text and date-time columns: quoted, only when not blank
  Bare,       // numbers and the like: bare, whenever not null
};

class ForwardLayout {
 public:
  // Throws db::Error (42S22) when the columns have no 儿童内码.
  explicit ForwardLayout(const std::vector<db::ColumnInfo>& columns);

  std::size_t size() const { return names_.size(); }
  const std::string& name(std::size_t i) const { return names_[i]; }
  ForwardColumnKind kind(std::size_t i) const { return kinds_[i]; }
  db::ColumnType type(std::size_t i) const { return types_[i]; }
  std::size_t id() const { return id_; }

 private:
  std::vector<std::string> names_;
  std::vector<ForwardColumnKind> kinds_;
  std::vector<db::ColumnType> types_;
  std::size_t id_ = 0;
};

struct ForwardCase {
  std::vector<std::optional<std::string>> values;  // each column's text as read; nullopt for null
  bool selected = false;                           // 选择 read as a truth value
};

// Copies the cursor's current row.
ForwardCase readForwardCase(const db::Cursor& cursor, const ForwardLayout& layout);

std::string forwardStatement(const ForwardLayout& layout, const ForwardCase& record);

}  // namespace casesync::upload
