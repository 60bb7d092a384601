// Fuzzes the T-SQL rewriter that lets the statements run on SQLite. It sees
// every statement of a run, and statements carry case data from the server
// and from people, so it must never crash and never touch what lies inside a
// literal: a value that leaves its quotes changes what the statement does.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "LiteralSlots.h"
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
  const std::string statement = fuzz::fillSlots(chosen, literal);
  try {
    const std::string sent = fuzz::planText(db::planTsqlForSqlite(statement));
    require(fuzz::occurrences(sent, sqliteForm(literal)) >= fuzz::slotCount(chosen),
            "a value's literal reaches SQLite unchanged");
  } catch (const db::Error&) {
    require(false, "a statement built around literals is always understood");
  }
  return 0;
}
