#include "localdb/SqlLiteral.h"

namespace casesync::localdb {

namespace {

// Whole runs between apostrophes are copied at once: every value of every
// statement a step builds comes through here.
void appendBody(std::string& out, std::string_view text) {
  for (std::size_t q; (q = text.find('\'')) != std::string_view::npos; text.remove_prefix(q + 1)) {
    out.append(text.substr(0, q + 1));
    out += '\'';
  }
  out.append(text);
}

}  // namespace

std::string SqlLiteralBody(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  appendBody(out, text);
  return out;
}

void appendSqlLiteral(std::string& out, std::string_view text) {
  out += '\'';
  appendBody(out, text);
  out += '\'';
}

std::string SqlLiteral(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 4);
  appendSqlLiteral(out, text);
  return out;
}

}  // namespace casesync::localdb
