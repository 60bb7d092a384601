// The link with a statement trace: the handshake and each remote call reach
// the trace under "AppServer" with the statement it carries (values masked),
// the rows it brought back, and the server's refusal when it failed — never
// the token.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "ServerFixture.h"
#include "appserver/AppSrvStatements.h"
#include "appserver/LinkErrors.h"
#include "appserver/RemoteDataset.h"
#include "appserver/RemoteMethods.h"
#include "db/StatementTrace.h"
#include "fixtures/CaseGenerator.h"
#include "fixtures/CaseWriter.h"

namespace casesync::testing {
namespace {

TEST(LinkTrace, CallsAreTracedWithTheirStatementRowsAndRefusals) {
  ServerFixture f({.token = "s3cret-token", .name = ""});
  fixtures::CaseGeneratorOptions o;
  o.firstSequence = 1;
  fixtures::CaseGenerator gen(o);
  fixtures::insertGeneratedCases(*f.server, gen, 7);
  f.server->execute("UPDATE Child SET 上传时间='2024-05-30 08:00:00'");
  const auto file = f.dir.file("link.trace");
  {
    db::StatementTrace trace(file, false);
    appserver::SocketApp link;
    f.point(link);
    link.setToken("s3cret-token");
    link.traceTo(&trace);
    link.open();
    const auto data = appserver::GetChildData(
        link, appserver::downloadPageCommand(true, "3201020100", "", "2024-01-01 00:00:00", ""));
    EXPECT_EQ(data.packet.rows.size(), 7u);

    f.server->execute("DROP TABLE Department");
    appserver::RemoteDataset cds(link, "OraAddProvider");
    cds.setCommandText(appserver::departmentBlock("3201", 1));
    EXPECT_THROW(cds.execute(), appserver::RemoteError);
  }
  std::ifstream in(file, std::ios::binary);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  SCOPED_TRACE(text);
  EXPECT_NE(text.find("[AppServer] connect "), std::string::npos);
  EXPECT_NE(text.find(" ms: http://127.0.0.1:"), std::string::npos) << "where the handshake went";
  EXPECT_NE(text.find("[AppServer] /method/GetChildData "), std::string::npos);
  EXPECT_NE(text.find(" ms rows 7: "), std::string::npos);
  EXPECT_NE(text.find("[AppServer] /provider/OraAddProvider/execute "), std::string::npos);
  EXPECT_NE(text.find(" FAILED: "), std::string::npos);
  EXPECT_NE(text.find("    error S0002 native 500: "), std::string::npos);
  for (const char* hidden : {"3201020100", "2024-01-01", "s3cret-token"}) EXPECT_EQ(text.find(hidden), std::string::npos) << hidden;
}

}  // namespace
}  // namespace casesync::testing
