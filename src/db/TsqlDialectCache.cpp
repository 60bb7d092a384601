// The shape cache behind planTsqlForSqlite: the steps run the same statement
// texts again and again with other values in them (one UPDATE per case), and
// the rewrite of a statement depends on its tokens, not on what its literals
// say. So the literals are lifted out, the remaining shape is rewritten once
// with a placeholder for each literal, and every later statement of that
// shape gets the kept rewrite with its own literals spliced back in.
//
// What makes the splice exact:
// - A placeholder is a byte run \x01 <index> \x03. A text holding \x01 to
//   \x04 in what stays in its shape (punctuation, a comment, a quoted name)
//   is not cached, so every \x01 in a rewrite is one of ours; literals and
//   runs may hold anything, as they are spliced and never read. The lexer's
//   tokens do not change when one closed literal replaces another, so equal
//   shapes tokenise alike.
// - The rewrite copies a string literal through untouched apart from two
//   cases handled here: N'…' loses its N (the splice drops it too), and a
//   literal holding a NUL byte is spelt out with char(0) (such texts are not
//   cached). A number is copied through too, except inside CONVERT, whose
//   width and style the rewrite reads: a text naming CONVERT keeps its
//   numbers in the shape.
// - A shape is only noted the first time; the second time its rewrite is
//   made and checked against the full rewrite of that statement (a safety
//   net): if the kept rewrite with the literals spliced in differs, the shape
//   is remembered as one to rewrite in full every time.
//
// The cache is per thread (each connection is used by one thread at a time,
// and no lock is taken), holds at most kMaxShapes shapes, evicting the least
// recently used, and only shapes up to kMaxShapeBytes.
#include <array>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "db/Error.h"
#include "db/TsqlDialect.h"
#include "db/TsqlSyntax.h"

namespace casesync::db {

namespace {

using tsql::Token;
using tsql::TokenKind;

constexpr char kHoleStart = '\x01';
constexpr char kHoleEnd = '\x03';
constexpr char kStringMark = '\x01';  // stands for a string literal in a shape key
constexpr char kNumberMark = '\x02';  // stands for a number
constexpr char kRunMark = '\x04';     // stands for a run of text the rewrite leaves alone
constexpr std::size_t kMaxShapes = 256;
constexpr std::size_t kMaxShapeBytes = 16 * 1024;

// A text with the literals lifted out: the shape's key, and per hole the
// text spliced back (a literal as the rewrite would emit it, or a run of
// text), the tokens it stands for (first, last) and whether it is a run.
struct Lifted {
  struct Hole {
    std::size_t first, last;
    bool run;
  };
  std::string key;
  std::vector<std::string_view> literals;
  std::vector<Hole> holes;
};

// A token whose text stays in a literal-lifted key: one holding a marker
// byte would be taken for a placeholder once its shape is rewritten. Words,
// numbers and blanks cannot hold one; literals are spliced, never read.
bool holdsMarkerByte(const Token& t) {
  if (t.kind != TokenKind::Punct && t.kind != TokenKind::Comment && t.kind != TokenKind::QuotedName) return false;
  for (char c : t.text)
    if (c == kHoleStart || c == kNumberMark || c == kHoleEnd || c == kRunMark) return true;
  return false;
}

// A text the rewrite leaves as written, statement by statement, is keyed by
// its top-level words that split the batch alone: everything between them —
// names, values, parenthesised groups, the blanks inside — is one hole. So a
// statement whose column list varies from case to case keeps one shape.
// Fed one token at a time by lift() below.
class RunLifter {
 public:
  explicit RunLifter(Lifted& out) : out_(out) {}

  void add(const Token& t, std::size_t index) {
    const bool open = t.kind == TokenKind::Punct && t.text == "(";
    const bool close = t.kind == TokenKind::Punct && t.text == ")";
    if (depth_ > 0) {
      depth_ += open ? 1 : 0;
      depth_ -= close ? 1 : 0;
      extendRun(t, index);
      return;
    }
    if (t.kind == TokenKind::Space) {
      // Blanks inside a run belong to it; those before a splitting word stay in the key.
      pendingBlanks_ = t.text;
      return;
    }
    if (tsql::steersBatch(t) || (t.kind == TokenKind::Punct && t.text == ";")) {
      closeRun();
      out_.key += pendingBlanks_;
      out_.key += t.text;
    } else {
      if (!inRun_) {
        out_.key += pendingBlanks_;
        inRun_ = true;
        runFirst_ = index;
        runBegin_ = t.text.data();
      }
      extendRun(t, index);
      if (open) depth_ = 1;
    }
    pendingBlanks_ = {};
  }

  void finish() {
    closeRun();
    out_.key += pendingBlanks_;
  }

 private:
  void extendRun(const Token& t, std::size_t index) {
    runLast_ = index;
    runEnd_ = t.text.data() + t.text.size();
  }
  void closeRun() {
    if (!inRun_) return;
    out_.key += kRunMark;
    out_.literals.emplace_back(runBegin_, static_cast<std::size_t>(runEnd_ - runBegin_));
    out_.holes.push_back({runFirst_, runLast_, true});
    inRun_ = false;
  }

  Lifted& out_;
  std::size_t depth_ = 0, runFirst_ = 0, runLast_ = 0;
  const char* runBegin_ = nullptr;
  const char* runEnd_ = nullptr;
  bool inRun_ = false;
  std::string_view pendingBlanks_;
};

// The text's shape key and the literals lifted out of it, worked out from the
// tokens one at a time: a shape already kept is served without a token list
// ever being built. A text the rewrite leaves as written (no comment and no
// token the rewrite acts on) is keyed by runs, which takes one pass; any
// other text by its string literals — and its numbers, unless it names
// CONVERT, whose width and style the rewrite reads — which takes a second.
std::optional<Lifted> lift(std::string_view text) {
  if (text.size() > kMaxShapeBytes) return std::nullopt;
  Lifted out;
  out.key.reserve(text.size() / 4);
  bool plain = true, namesConvert = false;
  RunLifter runs(out);
  std::size_t index = 0;
  tsql::forEachToken(text, [&](const Token& t) {
    switch (t.kind) {
      case TokenKind::Comment:
        plain = false;
        break;
      case TokenKind::Word:
        namesConvert = namesConvert || tsql::isWord(t, "convert");
        [[fallthrough]];
      case TokenKind::Punct:
      case TokenKind::String:
        plain = plain && !tsql::rewriteActsOn(t);
        break;
      default:
        break;
    }
    if (plain) runs.add(t, index++);
    return plain || !namesConvert;
  });
  if (plain) {
    runs.finish();
    return out;
  }

  out = Lifted{};
  out.key.reserve(text.size());
  bool cacheable = true;
  index = 0;
  tsql::forEachToken(text, [&](const Token& t) {
    if (t.kind == TokenKind::String) {
      if (t.text.find('\0') != std::string_view::npos) return cacheable = false;
      out.key += kStringMark;
      out.literals.push_back(t.national ? t.text.substr(1) : t.text);
      out.holes.push_back({index, index, false});
    } else if (t.kind == TokenKind::Number && !namesConvert) {
      out.key += kNumberMark;
      out.literals.push_back(t.text);
      out.holes.push_back({index, index, false});
    } else {
      if (holdsMarkerByte(t)) return cacheable = false;
      out.key += t.text;
    }
    ++index;
    return true;
  });
  if (!cacheable) return std::nullopt;
  return out;
}

// A rewritten text with holes where the literals go.
struct Template {
  std::string text;                                      // the rewrite without its placeholders
  std::vector<std::pair<std::size_t, std::uint32_t>> holes;  // (offset in text, literal index), by offset

  static Template compile(const std::string& rewritten) {
    Template t;
    t.text.reserve(rewritten.size());
    for (std::size_t i = 0; i < rewritten.size(); ++i) {
      if (rewritten[i] != kHoleStart) {
        t.text += rewritten[i];
        continue;
      }
      std::uint32_t index = 0;
      std::size_t j = i + 1;
      for (; j < rewritten.size() && rewritten[j] != kHoleEnd; ++j)
        index = index * 10 + static_cast<std::uint32_t>(rewritten[j] - '0');
      t.holes.emplace_back(t.text.size(), index);
      i = j;
    }
    return t;
  }

  std::string fill(const std::vector<std::string_view>& literals) const {
    std::size_t size = text.size();
    for (const auto& h : holes) size += literals[h.second].size();
    std::string out;
    out.reserve(size);
    std::size_t at = 0;
    for (const auto& [offset, index] : holes) {
      out.append(text, at, offset - at);
      out += literals[index];
      at = offset;
    }
    out.append(text, at, std::string::npos);
    return out;
  }
};

struct StepTemplate {
  Template condition;
  std::vector<Template> statements, otherwise;
};

std::vector<Template> compileAll(const std::vector<std::string>& texts) {
  std::vector<Template> out;
  out.reserve(texts.size());
  for (const std::string& s : texts) out.push_back(Template::compile(s));
  return out;
}

std::vector<std::string> fillAll(const std::vector<Template>& templates, const std::vector<std::string_view>& literals) {
  std::vector<std::string> out;
  out.reserve(templates.size());
  for (const Template& t : templates) out.push_back(t.fill(literals));
  return out;
}

// What is known of one shape: seen once so far, its kept rewrite, or that its
// texts must be rewritten in full.
struct ShapePlan {
  enum State { SeenOnce, Kept, Uncacheable } state = SeenOnce;
  std::vector<StepTemplate> steps;

  std::vector<SqliteStep> fill(const std::vector<std::string_view>& literals) const {
    std::vector<SqliteStep> out;
    out.reserve(steps.size());
    for (const StepTemplate& s : steps)
      out.push_back({s.condition.fill(literals), fillAll(s.statements, literals), fillAll(s.otherwise, literals)});
    return out;
  }
};

bool samePlan(const std::vector<SqliteStep>& a, const std::vector<SqliteStep>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].condition != b[i].condition || a[i].statements != b[i].statements || a[i].otherwise != b[i].otherwise)
      return false;
  return true;
}

// Rewrites the shape of `tokens` with a placeholder for each lifted literal.
ShapePlan rewriteShape(const std::vector<Token>& tokens, const Lifted& lifted) {
  std::vector<std::string> placeholders;
  placeholders.reserve(lifted.literals.size());
  for (std::size_t i = 0; i < lifted.literals.size(); ++i)
    placeholders.push_back(kHoleStart + std::to_string(i) + kHoleEnd);
  // Each hole becomes one token: a literal keeps its kind, a run becomes a
  // plain word, which is what the planner and the rewrite see of it.
  std::vector<Token> shaped;
  shaped.reserve(tokens.size());
  std::size_t next = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (next < lifted.holes.size() && lifted.holes[next].first == i) {
      const auto& hole = lifted.holes[next];
      shaped.push_back(Token{hole.run ? TokenKind::Word : tokens[i].kind, placeholders[next], false});
      i = hole.last;
      ++next;
      continue;
    }
    shaped.push_back(tokens[i]);
  }
  ShapePlan plan;
  for (const SqliteStep& s : tsql::planTokens(shaped))
    plan.steps.push_back({Template::compile(s.condition), compileAll(s.statements), compileAll(s.otherwise)});
  return plan;
}

class ShapeCache {
 public:
  ShapePlan* find(std::string_view key) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    entries_.splice(entries_.begin(), entries_, it->second);
    return &it->second->second;
  }

  void insert(std::string key, ShapePlan plan) {
    if (index_.size() >= kMaxShapes) {
      index_.erase(std::string_view(entries_.back().first));
      entries_.pop_back();
    }
    entries_.emplace_front(std::move(key), std::move(plan));
    index_.emplace(std::string_view(entries_.front().first), entries_.begin());
  }

 private:
  using Entries = std::list<std::pair<std::string, ShapePlan>>;
  Entries entries_;  // most recently used first
  std::unordered_map<std::string_view, Entries::iterator> index_;
};

}  // namespace

std::vector<SqliteStep> planTsqlForSqliteUncached(std::string_view tsql) {
  return tsql::planTokens(tsql::tokenize(tsql));
}

namespace {

// What the plain-statement pass below sees in a byte outside quotes: most
// bytes (digits, blanks, commas, every byte of a Chinese name) are nothing to
// it and are skipped by one table look-up each.
enum ByteClass : unsigned char { Skip, Letter, Quote, Stop, Pair };

constexpr std::array<ByteClass, 256> byteClasses() {
  std::array<ByteClass, 256> t{};
  for (int c = 'a'; c <= 'z'; ++c) t[static_cast<std::size_t>(c)] = Letter;
  for (int c = 'A'; c <= 'Z'; ++c) t[static_cast<std::size_t>(c)] = Letter;
  t['\''] = t['"'] = t['['] = Quote;
  t['+'] = t[';'] = Stop;
  t['-'] = t['/'] = Pair;  // a comment opener when followed by '-' or '*'
  return t;
}
constexpr std::array<ByteClass, 256> kByteClass = byteClasses();

ByteClass classOf(char c) { return kByteClass[static_cast<unsigned char>(c)]; }

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isVerb(const Token& word) {
  return tsql::isWord(word, "select") || tsql::isWord(word, "insert") || tsql::isWord(word, "update") ||
         tsql::isWord(word, "delete");
}

// Most statements a step sends per case are one SELECT, INSERT, UPDATE or
// DELETE with nothing for the rewrite to do, and for those the plan is the
// text itself, trimmed. Proving that takes one pass over the bytes with no
// token list and no allocation, where the shape cache has to walk every
// token and lift every literal before it can even look the shape up; and the pass
// jumps over quoted values and names, which are most of the text and which
// the rewrite copies through anyway.
//
// The pass is deliberately blunt: outside quotes it looks at every run of
// ASCII letters and gives up (the full planner decides) on any run the
// rewrite or the batch planner would act on as a word, on a second word that
// could start or steer a statement, on N'…', on "+", ";" or a comment opener;
// and on a NUL byte anywhere. A word the lexer reads is always a whole letter
// run, and quotes are skipped exactly as the lexer skips them, so nothing
// the planner would act on slips through; a name that merely contains such
// a word costs the slow path, never a wrong plan.
}  // namespace

std::optional<std::string_view> plainTsqlStatement(std::string_view sql) {
  std::size_t b = 0, e = sql.size();
  while (b < e && blank(sql[b])) ++b;
  while (e > b && blank(sql[e - 1])) --e;
  const std::string_view body = sql.substr(b, e - b);
  if (body.empty() || classOf(body[0]) != Letter || body.find('\0') != std::string_view::npos) return std::nullopt;
  bool first = true;
  for (std::size_t i = 0; i < body.size();) {
    // Names in Chinese are most of what lies outside quotes.
    i = tsql::skipHighBytes(body, i);
    if (i >= body.size()) break;
    switch (classOf(body[i])) {
      case Skip:
        ++i;
        continue;
      case Quote:
        if (body[i] == '\'' && (body[i - 1] == 'N' || body[i - 1] == 'n')) return std::nullopt;
        i = tsql::quotedEnd(body, i, body[i] == '[' ? ']' : body[i]);
        continue;
      case Stop:
        return std::nullopt;
      case Pair:
        if (i + 1 < body.size() && body[i + 1] == (body[i] == '-' ? '-' : '*')) return std::nullopt;
        ++i;
        continue;
      case Letter:
        break;
    }
    std::size_t j = i + 1;
    while (j < body.size() && classOf(body[j]) == Letter) ++j;
    const Token word{TokenKind::Word, body.substr(i, j - i)};
    if (first ? !isVerb(word) : tsql::steersBatch(word)) return std::nullopt;
    first = false;
    if (tsql::rewriteActsOn(word)) return std::nullopt;
    i = j;
  }
  return body;
}

std::vector<SqliteStep> planTsqlForSqlite(std::string_view tsql) {
  if (std::optional<std::string_view> plain = plainTsqlStatement(tsql)) return {SqliteStep{{}, {std::string(*plain)}, {}}};
  thread_local ShapeCache cache;
  std::optional<Lifted> lifted = lift(tsql);
  if (!lifted) return tsql::planTokens(tsql::tokenize(tsql));

  ShapePlan* known = cache.find(lifted->key);
  if (known && known->state == ShapePlan::Kept) return known->fill(lifted->literals);
  const std::vector<Token> tokens = tsql::tokenize(tsql);
  std::vector<SqliteStep> full = tsql::planTokens(tokens);  // throws for a batch it cannot run: nothing kept
  // A shape seen once is only noted: many texts (a column list that varies
  // with the values present) never come again, and keeping a rewrite of
  // them would cost more than it saves.
  if (!known) {
    cache.insert(std::move(lifted->key), ShapePlan{});
    return full;
  }
  if (known->state == ShapePlan::Uncacheable) return full;

  ShapePlan shape;
  bool same = false;
  try {
    shape = rewriteShape(tokens, *lifted);
    same = samePlan(shape.fill(lifted->literals), full);
  } catch (const Error&) {
  }
  if (!same) shape.steps.clear();
  shape.state = same ? ShapePlan::Kept : ShapePlan::Uncacheable;
  *known = std::move(shape);
  return full;
}

}  // namespace casesync::db
