// The transfer status window in application-server mode with a statement
// trace: the dataset's calls reach the trace under "AppServer" with the rows
// each read or sent.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "ServerFixture.h"
#include "db/StatementTrace.h"
#include "fixtures/TableRows.h"
#include "status/ProductionDataTranRemote.h"
#include "status/StatusFixture.h"

namespace casesync::testing {
namespace {

using fixtures::Unit;

TEST(TracedDataTranThroughAppServer, DatasetCallsAreTracedWithTheirRows) {
  ServerFixture server;
  StatusFixture f;
  f.writeIni("[AppServer]\r\nSrvConType=1\r\nServerAddr=127.0.0.1\r\nServerPort=" +
             std::to_string(server.process->port()) + "\r\n");
  fixtures::insertLocalUnit(f.local->inner(), Unit{"320102", "320102", "玄武区疾控中心", "玄武疾控", "3", "3201"});
  fixtures::insertServerUnit(*server.server, Unit{"320102", "320102", "玄武区疾控中心", "玄武疾控", "3", "3201",
                                                  "2024-05-02", 1, "5/3", "F"});
  fixtures::insertServerUnit(*server.server, Unit{"32010201", "32010201", "梅园", "梅园", "4", "320102",
                                                  "2024-05-22", 3, "1/1", "F"});
  const auto file = f.dir.file("status.trace");
  {
    // The trace and window live in this block. The window is declared after the trace and so
    // destroyed first, as its factory holds the trace by reference, and the file is read only once
    // both are gone.
    db::StatementTrace trace(file, false);
    const auto window = f.createWindow(
        f.view, [&trace](status::TFormDataTran& w) { return status::makeTracedProductionDataTranRemote(w, trace); });
    window->FormShow();
    window->dispatch([&] { window->BitBtnQueryClick(); });
    EXPECT_TRUE(f.view.boxes.empty()) << f.view.boxes.front().text;
  }
  // The whole trace file is read as bytes and, through SCOPED_TRACE, printed with any failing
  // expectation below.
  std::ifstream in(file, std::ios::binary);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  SCOPED_TRACE(text);
  EXPECT_NE(text.find("[AppServer] connect "), std::string::npos);
  EXPECT_NE(text.find("[AppServer] /provider/OraPrdTranMain/open "), std::string::npos);
  // The open returns two rows, the two units inserted on the server.
  EXPECT_NE(text.find(" ms rows 2: "), std::string::npos) << "the two units read";
  EXPECT_NE(text.find("[AppServer] /provider/OraPrdTranMain/apply "), std::string::npos);
  // No quote followed by 320102 may appear anywhere in the trace, so the unit code sent with the
  // commands is never written out as a quoted literal.
  EXPECT_EQ(text.find("'320102"), std::string::npos) << "the unit code in the command is masked";
}

}  // namespace
}  // namespace casesync::testing
