/*
 * Formats the status list as a plain-text terminal table. Each column is as wide as its widest
 * title or cell in GBK bytes, and cells are padded by their column's alignment. Columns are joined
 * by two spaces, a dashed rule follows the title line, and trailing blanks are cut from every
 * line.
 */
#include "status/StatusTable.h"

#include <algorithm>
#include <array>

#include "status/ListedColumns.h"
#include "text/Blanks.h"
#include "text/Gbk.h"

namespace casesync::status {

namespace {

constexpr std::string_view kGap = "  ";

// Terminals give a GBK double-byte character two columns, as GBK gives it two bytes.
std::size_t displayWidth(std::string_view text) { return text::gbkLength(text); }

void appendCell(std::string& line, std::string_view text, std::size_t width, ColumnAlignment alignment) {
  // std::min keeps room at zero for a text wider than the column, so the unsigned subtraction
  // cannot wrap.
  const std::size_t room = width - std::min(width, displayWidth(text));
  // Centring puts the odd space after the text: room 5 gives 2 before and 3 after.
  const std::size_t before = alignment == ColumnAlignment::Centre ? room / 2 : 0;
  line.append(before, ' ');
  line += text;
  line.append(room - before, ' ');
}

void endLine(std::string& out, std::string& line) {
  // Trimming cuts the padding of the last column, so a row ending in empty cells stops at its last
  // text.
  line.resize(text::trimmedRight(line).size());
  out += line;
  out += '\n';
  line.clear();
}

}  // namespace

std::string formatStatusTable(const std::vector<DepartmentRecord>& rows) {
  std::vector<ListedCells> cells;
  cells.reserve(rows.size());
  for (const DepartmentRecord& row : rows) cells.push_back(listedCells(row));

  std::array<std::size_t, kListedColumnCount> widths{};
  for (std::size_t c = 0; c < kListedColumnCount; ++c) {
    widths[c] = displayWidth(kListedColumns[c].gridTitle);
    for (const ListedCells& row : cells) widths[c] = std::max(widths[c], displayWidth(row[c]));
  }

  std::string out;
  std::string line;
  for (std::size_t c = 0; c < kListedColumnCount; ++c) {
    if (c) line += kGap;
    appendCell(line, kListedColumns[c].gridTitle, widths[c], kListedColumns[c].alignment);
  }
  endLine(out, line);
  for (std::size_t c = 0; c < kListedColumnCount; ++c) {
    if (c) line += kGap;
    line.append(widths[c], '-');
  }
  endLine(out, line);
  for (const ListedCells& row : cells) {
    for (std::size_t c = 0; c < kListedColumnCount; ++c) {
      if (c) line += kGap;
      appendCell(line, row[c], widths[c], kListedColumns[c].alignment);
    }
    endLine(out, line);
  }
  return out;
}

}  // namespace casesync::status
