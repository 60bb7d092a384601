/*
 * Wraps every server connection the host resolves in a fault-injecting connection that counts its
 * statements. The wrapped host configures the connection first; then a new connection is opened
 * from that connection string and timeout, wrapped, and adopted in its place. Only the first
 * connection of the chosen kind is set to lose its line.
 */
#include "LinkCuttingHost.h"

#include "support/FaultyConnection.h"

namespace casesync::soak {

namespace {

class CountedFaultyConnection final : public testsupport::FaultyConnection {
 public:
  CountedFaultyConnection(std::unique_ptr<db::Connection> inner, LinkTally& tally, std::string kind)
      : FaultyConnection(std::move(inner)), tally_(tally), kind_(std::move(kind)) {}
  // Counts reach the tally only when a wrapper is destroyed, so the tally is complete only after
  // every adopted connection has been released.
  ~CountedFaultyConnection() override {
    tally_.fired += faultsInjected();
    tally_.statements[kind_] += statements_;
  }
  std::int64_t execute(std::string_view sql) override {
    ++statements_;
    return FaultyConnection::execute(sql);
  }
  std::int64_t execute(std::string_view sql, const std::vector<db::Value>& params) override {
    ++statements_;
    return FaultyConnection::execute(sql, params);
  }
  std::unique_ptr<db::Cursor> query(std::string_view sql) override {
    ++statements_;
    return FaultyConnection::query(sql);
  }

 private:
  LinkTally& tally_;
  std::string kind_;
  int statements_ = 0;
};

}  // namespace

void LinkCuttingHost::GetSvrParam(db::ConfiguredConnection& connection, std::string_view kind) {
  inner_.GetSvrParam(connection, kind);
  auto counted = std::make_unique<CountedFaultyConnection>(
      db::openConnection(connection.connectionString(), connection.timeout()), tally_, std::string(kind));
  if (!armed_ && kind == kind_) {
    armed_ = true;
    counted->loseConnectionAt(testsupport::StatementPattern::any(), nth_);
  }
  connection.adopt(std::move(counted));
}

}  // namespace casesync::soak
