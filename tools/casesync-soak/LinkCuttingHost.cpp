/*
 * Puts a fault into a run by wrapping the host's server lookup: the first connection of the chosen
 * kind is reopened and replaced by one that loses the link at its nth statement. Lookups of other
 * kinds, and every later lookup of that kind, pass straight through. When the wrapped connection
 * is destroyed, the faults it injected are added to the caller's counter.
 */
#include "LinkCuttingHost.h"

#include "support/FaultyConnection.h"

namespace casesync::soak {

namespace {

class CountedFaultyConnection final : public testsupport::FaultyConnection {
 public:
  CountedFaultyConnection(std::unique_ptr<db::Connection> inner, int& fired)
      : FaultyConnection(std::move(inner)), fired_(fired) {}
  // The count is added only here, so the caller's counter is correct only after the connection has
  // been released.
  ~CountedFaultyConnection() override { fired_ += faultsInjected(); }

 private:
  int& fired_;
};

}  // namespace

void LinkCuttingHost::GetSvrParam(db::ConfiguredConnection& connection, std::string_view kind) {
  inner_.GetSvrParam(connection, kind);
  // Only one lookup is ever wrapped: armed_ stays set even if the wrapped connection never reaches
  // its nth statement.
  if (armed_ || kind != kind_) return;
  armed_ = true;
  auto faulty = std::make_unique<CountedFaultyConnection>(
      db::openConnection(connection.connectionString(), connection.timeout()), fired_);
  faulty->loseConnectionAt(testsupport::StatementPattern::any(), nth_);
  connection.adopt(std::move(faulty));
}

}  // namespace casesync::soak
