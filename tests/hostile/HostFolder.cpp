/*
 * Builds a temporary host folder holding a local and a server SQLite database made from the
 * fixture schemas, and makes it the current folder while the object lives. It runs the production
 * steps headlessly through LoggingHost and LoggingConnection, so every statement sent to the local
 * database or to any server is appended to one shared list. The list is held by a shared pointer
 * because the run opens and closes its server connections as it goes, and each wrapper keeps the
 * list alive. statementShape and markerOutsideLiterals use the T-SQL tokenizer to tell string
 * literals from the rest of a statement.
 */
#include "HostFolder.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "db/ConfiguredConnection.h"
#include "db/RowEditor.h"
#include "db/TsqlLexer.h"
#include "host/ConfigHostServices.h"
#include "fixtures/Schema.h"
#include "fixtures/TableRows.h"
#include "support/ForwardingConnection.h"
#include "text/SystemClock.h"
#include "transfer/ProductionSteps.h"

namespace casesync::hostile {
namespace fs = std::filesystem;
namespace {

using Log = std::shared_ptr<std::vector<std::string>>;

// Keeps the text of every statement in a log that outlives the connection:
// a run opens and closes its server connections as it goes.
class LoggingConnection : public testsupport::ForwardingConnection {
 public:
  // Shares the log with every other wrapper, so the statements stay after this connection is
  // destroyed.
  LoggingConnection(std::unique_ptr<db::Connection> inner, Log log)
      : ForwardingConnection(std::move(inner)), log_(std::move(log)) {}
  std::int64_t execute(std::string_view sql) override {
    // The text is logged before forwarding, so a statement that then fails is still in the log.
    log_->emplace_back(sql);
    return ForwardingConnection::execute(sql);
  }
  std::int64_t execute(std::string_view sql, const std::vector<db::Value>& params) override {
    log_->emplace_back(sql);
    return ForwardingConnection::execute(sql, params);
  }
  std::unique_ptr<db::Cursor> query(std::string_view sql) override {
    log_->emplace_back(sql);
    return ForwardingConnection::query(sql);
  }

 private:
  Log log_;
};

// The host services of `casesync run`, with every server connection they
// name opened at once and wrapped in the log.
class LoggingHost final : public host::HostServices {
 public:
  LoggingHost(const fs::path& hostDir, const std::string& unitCode, Log log)
      : inner_(hostDir, host::ShareData{unitCode, 0}), log_(std::move(log)) {}
  void GetSvrParam(db::ConfiguredConnection& connection, std::string_view kind) override {
    inner_.GetSvrParam(connection, kind);
    // The configured string is opened at once and adopted, wrapped in a LoggingConnection, so
    // every statement on this connection is logged.
    connection.adopt(std::make_unique<LoggingConnection>(db::openConnection(connection.connectionString()), log_));
  }
  const host::ShareData& GetShareData() const override { return inner_.GetShareData(); }
  text::LocalDateTime FormatStrToDate(std::string_view text) const override { return inner_.FormatStrToDate(text); }
  text::LocalDateTime FormatStrToTime(std::string_view text) const override { return inner_.FormatStrToTime(text); }

 private:
  host::ConfigHostServices inner_;
  Log log_;
};

}  // namespace

HostFolder::HostFolder(std::string_view label, std::string unitCode)
    : dir_(label), previousDir_(fs::current_path()), unitCode_(std::move(unitCode)),
      statements_(std::make_shared<std::vector<std::string>>()) {
  fs::create_directories(path() / "INI");
  fs::create_directories(path() / "txt");
  // A run writes its files into the current folder, so that folder must be this one.
  fs::current_path(path());
  local_ = db::openConnection("Provider=SQLite;Data Source=" + (path() / "local.db").string());
  server_ = db::openConnection("Provider=SQLite;Data Source=" + (path() / "server.db").string());
  fixtures::createLocalSchema(*local_);
  // Hostile values are as long as they like (10 kB): the server's text
  // columns are varchar(max) here, its other columns typed as ever.
  fixtures::ServerSchemaOptions schema;
  // With textWidths off, the server's text columns take values of any length.
  schema.textWidths = false;
  fixtures::createServerSchema(*server_, schema);
  fixtures::insertVaccineTable(*local_);  // the pre-flight check insists on the vaccine codes
  // The last download was before any server case of the tests was uploaded.
  db::insertRow(*local_, "Rqbz", std::vector<std::string>{"日期标志", "发生日期", "发生时间", "最新下载"},
                std::vector<db::Value>{"ChildDown", "2024-03-05", "14:07:09.250", "0"});
}

HostFolder::~HostFolder() {
  // Both connections are closed before the folder is left. The error_code overload keeps the
  // destructor from throwing if the old folder cannot be restored.
  local_->close();
  server_->close();
  std::error_code ignored;
  fs::current_path(previousDir_, ignored);
}

void HostFolder::writeIni(std::string_view text) const {
  std::string crlf;
  for (char c : text) {
    // A CR is put before every LF, so "a\nb" becomes "a\r\nb"; text already ending lines with
    // "\r\n" would gain a second CR.
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  std::ofstream(path() / "INI" / "KVINI.ini", std::ios::binary) << crlf;
}

std::string HostFolder::directIni() {
  // server.db is relative, so it resolves to the file in this folder.
  return "[KvSQLData]\nData Source=127.0.0.1\nInitial Catalog=kvunit\n"
         "[KvUp]\nData Source=192.0.2.10\nInitial Catalog=kvcounty\nConnectionString=Provider=SQLite;Data Source=server.db\n"
         "[KvDown]\nData Source=192.0.2.10\nInitial Catalog=kvcounty\nConnectionString=Provider=SQLite;Data Source=server.db\n"
         "[AppServer]\nSrvConType=0\nMaxCount=100\n";
}

transfer::HeadlessResult HostFolder::run(testsupport::RecordingView& view) {
  LoggingHost host(path(), unitCode_, statements_);
  // Wraps a forwarder built on the folder's own local connection, so the run's local statements
  // land in the same log.
  LoggingConnection local(std::make_unique<testsupport::ForwardingConnection>(*local_), statements_);
  const text::SystemClock clock;
  // One headless run with the production step factory, the logging host and the system clock.
  return transfer::runHeadless({local, view, host, clock, path()}, transfer::makeProductionSteps);
}

std::unique_ptr<db::Connection> HostFolder::logged(std::unique_ptr<db::Connection> connection) const {
  return std::make_unique<LoggingConnection>(std::move(connection), statements_);
}

std::string HostFolder::readFile(const fs::path& relative) const {
  std::ifstream in(path() / relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string statementShape(std::string_view sql) {
  std::string shape;
  for (const auto& token : db::tsql::tokenize(sql))
    shape += token.kind == db::tsql::TokenKind::String ? std::string_view("'?'") : token.text;
  return shape;
}

std::string markerOutsideLiterals(std::string_view sql, std::string_view marker) {
  for (const auto& token : db::tsql::tokenize(sql)) {
    // Returns the whole first token outside a literal that contains the marker; the loop ends with
    // an empty result when no such token exists.
    if (token.kind != db::tsql::TokenKind::String && token.text.find(marker) != std::string_view::npos)
      return std::string(token.text);
  }
  return {};
}

}  // namespace casesync::hostile
