// Fuzzes the T-SQL rewriter that lets the statements run on SQLite. It sees
// every statement of a run, and statements carry case data from the server
// and from people, so it must never crash and never touch what lies inside a
// literal: a value that leaves its quotes changes what the statement does.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "db/Error.h"
#include "db/TsqlDialect.h"
#include "db/TsqlLexer.h"
#include "localdb/SqlLiteral.h"

namespace {
using namespace casesync;
using fuzz::require;

// Statement forms the upload and download build around values, each with a
// slot for the value's literal.
constexpr const char* kForms[] = {
    "update child set 姓名=%, 数据状态='F' where 儿童内码=%",
    "select top 100 * from Child with(index(IX_Child)) where 现位置 like % and 上传时间>%",
    "IF (select count(*) from Child where 儿童内码=%)>0 BEGIN update Child set 备注=% END ELSE BEGIN insert into "
    "Child(儿童内码,备注) values(%,%) END",
    "insert into ChildDownLog values(%, CONVERT(varchar(23), GETDATE(), 21), % + '.')",
};

std::string fill(std::string_view form, const std::string& literal) {
  std::string out;
  for (char c : form) {
    if (c == '%') out += literal; else out += c;
  }
  return out;
}

std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// The literal as SQLite must get it: whole, with a NUL byte (which would end
// SQLite's reading of the statement) spelt char(0).
std::string sqliteForm(const std::string& literal) {
  if (literal.find('\0') == std::string::npos) return literal;
  std::string out = "(";
  for (char c : literal) {
    if (c == '\0') out += "'||char(0)||'"; else out += c;
  }
  return out + ")";
}

void rewriteAnything(std::string_view sql) {
  try {
    db::rewriteTsqlForSqlite(sql);
  } catch (const db::Error&) {
  }
  try {
    db::planTsqlForSqlite(sql);
  } catch (const db::Error&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const auto form = input.ConsumeIntegralInRange<std::size_t>(0, std::size(kForms) - 1);
  const std::string text = input.ConsumeRemainingBytesAsString();

  // Whatever the text, the lexer loses no byte.
  std::string joined;
  for (const auto& token : db::tsql::tokenize(text)) joined += token.text;
  require(joined == text, "the tokens joined give the input back");
  rewriteAnything(text);

  // The same bytes as a value in a statement: each of its literals comes
  // out whole, whatever the rewriter made of the statement around it.
  const std::string literal = localdb::SqlLiteral(text);
  const std::string_view chosen = kForms[form];
  const std::string statement = fill(chosen, literal);
  const auto slots = static_cast<std::size_t>(std::count(chosen.begin(), chosen.end(), '%'));
  try {
    std::string sent;
    for (const auto& step : db::planTsqlForSqlite(statement)) {
      sent += step.condition + '\n';
      for (const std::string& s : step.statements) sent += s + '\n';
      for (const std::string& s : step.otherwise) sent += s + '\n';
    }
    require(occurrences(sent, sqliteForm(literal)) >= slots, "a value's literal reaches SQLite unchanged");
  } catch (const db::Error&) {
    require(false, "a statement built around literals is always understood");
  }
  return 0;
}
