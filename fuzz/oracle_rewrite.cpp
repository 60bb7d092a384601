// Fuzzes the application server's rewriter of the plug-in's Oracle commands
// for SQLite. Commands arrive over the network, so any text must be
// rewritten or refused as an unsupported block, never crash the server; and
// a value inside a literal must reach SQLite exactly as the plug-in quoted it.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "OracleRewrite.h"
#include "localdb/SqlLiteral.h"

namespace {
using namespace casesync;
using fuzz::require;

// The commands the plug-in sends, with a slot (%) for each value literal.
constexpr const char* kForms[] = {
    "SELECT * FROM (SELECT * FROM Child WHERE 现位置=% AND 上传时间>% ORDER BY 儿童内码) WHERE rownum<=100 ",
    "DELETE CHILD WHERE 儿童内码 IN(%,%)",
    "DECLARE    nCount Integer;  BEGIN    SELECT COUNT(*) INTO nCount FROM department WHERE  基本编码= %; "
    "IF (nCount)>0  THEN \t UPDATE  department SET 传输情况 =%,       状态 = 'F' WHERE 基本编码= %; ELSE  \t "
    "INSERT INTO department(基本编码,现在编码,传输情况,状态) VALUES (%,%,%,'F') ; END IF; END;",
    "SELECT * FROM Child WHERE 儿童内码=%",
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

std::string joined(const std::vector<db::SqliteStep>& steps) {
  std::string sent;
  for (const auto& step : steps) {
    sent += step.condition + '\n';
    for (const std::string& s : step.statements) sent += s + '\n';
    for (const std::string& s : step.otherwise) sent += s + '\n';
  }
  return sent;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const auto form = input.ConsumeIntegralInRange<std::size_t>(0, std::size(kForms) - 1);
  const std::string text = input.ConsumeRemainingBytesAsString();

  appserver::rewriteOracleForSqlite(text);
  try {
    appserver::planOracleForSqlite(text);
  } catch (const appserver::UnsupportedBlock&) {
  }

  const std::string literal = localdb::SqlLiteral(text);
  const std::string_view chosen = kForms[form];
  const std::string command = fill(chosen, literal);
  const auto slots = static_cast<std::size_t>(std::count(chosen.begin(), chosen.end(), '%'));
  try {
    require(occurrences(joined(appserver::planOracleForSqlite(command)), literal) >= slots,
            "a value's literal reaches SQLite unchanged");
  } catch (const appserver::UnsupportedBlock&) {
    require(false, "a command the plug-in sends is always understood, whatever its values");
  }
  return 0;
}
