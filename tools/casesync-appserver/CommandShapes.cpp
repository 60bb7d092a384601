#include "CommandShapes.h"

#include <strings.h>

#include <charconv>
#include <map>

#include "RequestError.h"
#include "SqlTokens.h"

namespace casesync::appserver {

namespace {

// A shape is written as the plug-in writes the command. In it
//   '…{name}…'  matches any quoted value with the same text around the
//               capture; a name used twice must capture the same value;
//   $ids        matches one or more quoted values separated by commas;
//   $n          matches a whole number.
// Words compare without ASCII case, so "Select" matches "SELECT"; blanks
// between tokens do not matter, anything else between them (a comment) does.
struct Captures {
  std::map<std::string, std::string, std::less<>> values;
  std::vector<std::string> ids;
  std::optional<std::int64_t> number;
};

[[noreturn]] void refuse(std::string_view what) {
  throw RequestError(403, "not a command of the plug-in: " + std::string(what));
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// The tokens of `sql`, or nothing when anything but blanks lies between
// them (a comment) or a quote is left open.
std::optional<std::vector<Token>> strictTokens(std::string_view sql) {
  std::vector<Token> tokens = tokenizeSql(sql);
  std::size_t at = 0;
  for (const Token& t : tokens) {
    for (std::size_t i = at; i < t.begin; ++i)
      if (!isBlank(sql[i])) return std::nullopt;
    if (t.kind == TokenKind::Quoted || t.kind == TokenKind::QuotedName) {
      std::string_view text = tokenText(sql, t);
      if (text.size() < 2 || text.back() != text.front()) return std::nullopt;
    }
    at = t.end;
  }
  for (std::size_t i = at; i < sql.size(); ++i)
    if (!isBlank(sql[i])) return std::nullopt;
  return tokens;
}

// The value of a quoted token: quotes removed, '' made one.
std::string unquote(std::string_view text) {
  std::string out;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    out += text[i];
    if (text[i] == '\'') ++i;
  }
  return out;
}

bool sameWord(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool captureQuoted(std::string_view pattern, const std::string& value, Captures& c) {
  const auto open = pattern.find('{');
  const auto close = pattern.find('}');
  if (open == std::string_view::npos || close == std::string_view::npos) return value == pattern;
  const std::string_view before = pattern.substr(0, open);
  const std::string_view after = pattern.substr(close + 1);
  const std::string_view name = pattern.substr(open + 1, close - open - 1);
  if (value.size() < before.size() + after.size()) return false;
  if (value.compare(0, before.size(), before) != 0) return false;
  if (value.compare(value.size() - after.size(), after.size(), after) != 0) return false;
  std::string middle = value.substr(before.size(), value.size() - before.size() - after.size());
  auto [it, fresh] = c.values.emplace(std::string(name), middle);
  return fresh || it->second == middle;
}

std::optional<Captures> match(std::string_view shape, std::string_view command) {
  const auto cmd = strictTokens(command);
  if (!cmd) return std::nullopt;
  const std::vector<Token> pat = tokenizeSql(shape);
  const std::vector<Token>& got = *cmd;
  Captures c;
  std::size_t g = 0;
  for (const Token& p : pat) {
    const std::string_view ptext = tokenText(shape, p);
    if (ptext == "$ids") {
      for (;;) {
        if (g >= got.size() || got[g].kind != TokenKind::Quoted) return std::nullopt;
        c.ids.push_back(unquote(tokenText(command, got[g++])));
        if (g >= got.size() || !isSymbol(command, got[g], ",")) break;
        ++g;
      }
      continue;
    }
    if (g >= got.size()) return std::nullopt;
    const Token& t = got[g++];
    const std::string_view text = tokenText(command, t);
    if (ptext == "$n") {
      std::int64_t n = -1;
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
      if (t.kind != TokenKind::Word || ec != std::errc() || end != text.data() + text.size() || n < 0)
        return std::nullopt;
      c.number = n;
      continue;
    }
    if (t.kind != p.kind) return std::nullopt;
    if (p.kind == TokenKind::Quoted) {
      if (!captureQuoted(unquote(ptext), unquote(text), c)) return std::nullopt;
    } else if (p.kind == TokenKind::Word ? !sameWord(ptext, text) : ptext != text) {
      return std::nullopt;
    }
  }
  if (g != got.size()) return std::nullopt;
  return c;
}

// The pattern "code%" as the code it begins with; a pattern with any other
// wildcard is not one the plug-in builds.
std::optional<std::string> prefixOfPattern(const std::string& pattern) {
  if (pattern.empty() || pattern.back() != '%') return std::nullopt;
  std::string prefix = pattern.substr(0, pattern.size() - 1);
  if (prefix.find_first_of("%_") != std::string::npos) return std::nullopt;
  return prefix;
}

}  // namespace

DownloadPage recogniseDownloadPage(std::string_view command) {
  static constexpr std::string_view kFirst =
      "SELECT * FROM (SELECT * FROM Child WHERE ((现位置 like '{p}') or (原位置 like '{p}'))"
      " and (上传时间>'{after}') ORDER BY 儿童内码) WHERE rownum<=100";
  static constexpr std::string_view kNext =
      "SELECT * FROM (SELECT * FROM Child WHERE ((现位置 like '{p}') or (原位置 like '{p}'))"
      " and (上传时间>'{after}') AND 儿童内码>'{last}' ORDER BY 儿童内码) WHERE rownum<=100";
  std::optional<Captures> c = match(kFirst, command);
  if (!c) c = match(kNext, command);
  if (!c) refuse("GetChildData takes only the download page query");
  auto prefix = prefixOfPattern(c->values.at("p"));
  if (!prefix) refuse("the download page query takes a unit code followed by %");
  DownloadPage page{*prefix, c->values.at("after"), std::nullopt};
  if (auto last = c->values.find("last"); last != c->values.end()) page.lastId = last->second;
  return page;
}

ChildFieldList recogniseChildFieldList(std::string_view command) {
  if (!match("SELECT * FROM Child", command)) refuse("OraAddProvider opens the field list or the verification query");
  return {};
}

BatchVerification recogniseBatchVerification(std::string_view command) {
  // Plug-ins of this version name their unit's code, so that a case another
  // unit sent in the same minute is not taken for theirs; earlier versions,
  // still running in the county beside this one, do not.
  auto c = match("SELECT 儿童内码 FROM Child WHERE 上传时间 = '{time}' AND 现位置 = '{unit}' AND 儿童内码 IN ($ids)",
                 command);
  if (!c) c = match("SELECT 儿童内码 FROM Child WHERE 上传时间 = '{time}' AND 儿童内码 IN ($ids)", command);
  if (!c) refuse("OraAddProvider opens the field list or the verification query");
  std::optional<std::string> unit;
  if (auto u = c->values.find("unit"); u != c->values.end()) unit = u->second;
  return {c->values.at("time"), std::move(unit), std::move(c->ids)};
}

BatchDelete recogniseBatchDelete(std::string_view command) {
  auto c = match("DELETE CHILD WHERE 儿童内码 IN($ids)", command);
  if (!c) refuse("pExeSql takes only the batch delete");
  return {std::move(c->ids)};
}

DepartmentBlock recogniseDepartmentBlock(std::string_view command) {
  static constexpr std::string_view kBlock =
      "DECLARE nCount Integer; BEGIN SELECT COUNT(*) INTO nCount FROM department WHERE 基本编码= '{unit}';"
      " IF (nCount)>0 THEN UPDATE department SET 传输情况 ='{n}', 状态 = 'F' WHERE 基本编码= '{unit}';"
      " ELSE INSERT INTO department(基本编码,现在编码,传输情况,状态) VALUES ('{unit}','{unit}','{n}','F') ;"
      " END IF; END;";
  auto c = match(kBlock, command);
  if (!c) refuse("OraAddProvider executes only the department block");
  return {c->values.at("unit"), c->values.at("n")};
}

DepartmentList recogniseDepartmentList(std::string_view command) {
  static constexpr std::string_view kHead = "Select * from Department where 现在编码 like '{p}'";
  static constexpr std::string_view kState = " and 状态='{state}'";
  static constexpr std::string_view kDays = " and 间隔天数>=$n";
  static constexpr std::string_view kOrder = " order by 现在编码";
  for (int filters = 0; filters < 4; ++filters) {
    std::string shape(kHead);
    if (filters & 1) shape += kState;
    if (filters & 2) shape += kDays;
    shape += kOrder;
    auto c = match(shape, command);
    if (!c) continue;
    auto prefix = prefixOfPattern(c->values.at("p"));
    if (!prefix) refuse("the transfer status list takes a unit code followed by %");
    DepartmentList list{*prefix, std::nullopt, c->number};
    if (auto state = c->values.find("state"); state != c->values.end()) list.state = state->second;
    return list;
  }
  refuse("OraPrdTranMain takes only the transfer status list");
}

}  // namespace casesync::appserver
