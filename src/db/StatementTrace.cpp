/*
 * Writes the --trace file. header and write each format one line, plus one indented line per
 * error, and pass the text to append, which writes it to the descriptor the constructor opened.
 * Values are masked by the tokeniser-based maskSqlValues unless showValues_ is set. errorsOf turns
 * any exception into the record list an entry carries.
 */
#include "db/StatementTrace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "db/TsqlLexer.h"

namespace casesync::db {

namespace {

// Milliseconds come from the epoch count modulo 1000, because time_t holds whole seconds only.
std::string localTime(std::chrono::system_clock::time_point t) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000;
  std::tm parts{};
  localtime_r(&seconds, &parts);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int>(millis));
  return text;
}

// One entry is one line: line breaks inside a statement (batches, IF … BEGIN
// blocks) become single blanks.
void appendOneLine(std::string& out, std::string_view text) {
  // A CRLF pair or any run of line breaks yields a single blank: "a\r\n\nb" becomes "a b".
  bool lastWasBreak = false;
  for (const char c : text) {
    const bool isBreak = c == '\r' || c == '\n';
    if (isBreak) {
      if (!lastWasBreak) out += ' ';
    } else {
      out += c;
    }
    lastWasBreak = isBreak;
  }
}

std::string shownValue(const Value& v) {
  if (v.isNull()) return "NULL";
  // Non-text values print as their text form without quotes. Text is quoted as a SQL literal with
  // inner quotes doubled, so it's becomes 'it''s'.
  if (!v.isText()) return v.toText();
  std::string quoted = "'";
  for (const char c : v.text()) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::string maskSqlValues(std::string_view sql) {
  std::string out;
  out.reserve(sql.size());
  for (const tsql::Token& t : tsql::tokenize(sql)) {
    if (t.kind == tsql::TokenKind::String)
      out += t.national ? "N'?'" : "'?'";
    else if (t.kind == tsql::TokenKind::Number)
      out += '?';
    else
      out += t.text;
  }
  return out;
}

std::vector<ErrorRecord> errorsOf(const std::exception& e) {
  // A db::Error with an empty record list falls back to its what() text, with no SQLSTATE.
  if (const auto* dbError = dynamic_cast<const Error*>(&e); dbError && !dbError->records().empty())
    return dbError->records();
  return {ErrorRecord{"", e.what(), 0}};
}

StatementTrace::StatementTrace(const std::filesystem::path& path, bool showValues) : showValues_(showValues) {
  // O_APPEND keeps the entries of earlier runs, O_CLOEXEC keeps the descriptor out of child
  // processes, and mode 0600 applies only when the file is created.
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd_ < 0)
    throw std::runtime_error("cannot open the trace file " + path.string() + ": " + std::strerror(errno));
}

StatementTrace::~StatementTrace() {
  if (fd_ >= 0) ::close(fd_);
}

void StatementTrace::append(const std::string& text) {
  // A trace that cannot be written must not end the run it watches.
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    // An EINTR retries the write and a short write continues from where it stopped. Any other
    // failure, or a write of zero bytes, silently drops the rest of the text.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void StatementTrace::header(std::string_view text) {
  std::string line = "=== " + localTime(std::chrono::system_clock::now()) + " ";
  appendOneLine(line, text);
  line += showValues_ ? " (values shown) ===\n" : " (values masked) ===\n";
  append(line);
}

void StatementTrace::write(const Entry& e) {
  // maskStatement only decides whether the statement is masked. Error descriptions are always
  // passed through this lambda.
  const auto masked = [this](std::string_view text) { return showValues_ ? std::string(text) : maskSqlValues(text); };
  std::string line = localTime(e.started) + " [" + std::string(e.label) + "] " + std::string(e.verb);
  char took[32];
  std::snprintf(took, sizeof took, " %.3f ms",
                std::chrono::duration<double, std::milli>(e.duration).count());
  line += took;
  if (e.rows) line += " rows " + std::to_string(*e.rows);
  if (!e.errors.empty()) line += " FAILED";
  if (!e.statement.empty()) {
    line += ": ";
    appendOneLine(line, e.maskStatement ? masked(e.statement) : std::string(e.statement));
  }
  if (e.params) {
    line += " | params (";
    for (std::size_t i = 0; i < e.params->size(); ++i) {
      if (i > 0) line += ", ";
      // Without showValues each parameter prints as ?, so only the number of parameters shows.
      appendOneLine(line, showValues_ ? shownValue((*e.params)[i]) : std::string("?"));
    }
    line += ")";
  }
  line += '\n';
  // Each error record gets its own indented line after the entry; an empty SQLSTATE prints as -.
  for (const ErrorRecord& r : e.errors) {
    line += "    error " + (r.sqlState.empty() ? std::string("-") : r.sqlState) + " native " +
            std::to_string(r.nativeError) + ": ";
    appendOneLine(line, masked(r.description));
    line += '\n';
  }
  append(line);
}

}  // namespace casesync::db
