// RemoteDataset: an in-memory dataset fed by a provider of the application
// server (cdsUpData on OraAddProvider, cdsData on OraPrdTranMain).
//
// The command text names what the provider opens; open() fetches either no
// rows (only the field list, in column order) or all rows. Rows appended or
// edited on the client are sent back with applyUpdates(), which the provider
// writes into the table the command reads. execute() runs the command text
// itself. Server calls throw like the remote methods (LinkError /
// RemoteError).
//
// Borrows the link, which must outlive it; owns its rows. User-interface
// thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "appserver/MemDataset.h"
#include "appserver/SocketApp.h"

namespace casesync::appserver {

class RemoteDataset {
 public:
  RemoteDataset(SocketApp& link, std::string provider) : link_(link), provider_(std::move(provider)) {}
  RemoteDataset(const RemoteDataset&) = delete;
  RemoteDataset& operator=(const RemoteDataset&) = delete;

  const std::string& provider() const { return provider_; }
  void setCommandText(std::string command) { command_ = std::move(command); }
  // false: the next open() brings the field list only.
  void setFetchRows(bool fetchRows) { fetchRows_ = fetchRows; }

  void open();
  void close() noexcept;
  bool active() const { return active_; }

  MemDataset& data() { return data_; }
  const MemDataset& data() const { return data_; }

  struct RowError {
    std::int64_t row = 0;  // position among the rows sent, from 0
    std::string message;
  };
  struct ApplyResult {
    std::int64_t errorCount = 0;
    std::vector<RowError> errors;
  };
  // Sends the appended and edited rows. maxErrors -1 tolerates any number of
  // row errors; 0 stops at the first. Afterwards the dataset holds the rows as
  // sent, with an empty change log, whatever the outcome.
  ApplyResult applyUpdates(int maxErrors);

  // Runs the command text on the server; returns the affected row count.
  std::int64_t execute();

 private:
  std::string path(std::string_view operation) const;

  SocketApp& link_;
  std::string provider_;
  std::string command_;
  bool fetchRows_ = true;
  bool active_ = false;
  MemDataset data_;
};

}  // namespace casesync::appserver
