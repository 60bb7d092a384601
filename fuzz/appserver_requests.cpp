// Fuzzes the application server's request handlers with any JSON body on
// every path. A request the server cannot use must be refused with one of
// its documented errors (which the HTTP side turns into a 4xx answer) and,
// when refused, must have changed nothing in the database.
//
// Every input gets a fresh in-memory server database, so inputs do not
// depend on each other and a kept crash replays alone.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "AppServerService.h"
#include "FuzzCheck.h"
#include "appserver/DataPacket.h"
#include "db/Error.h"
#include "fixtures/Schema.h"
#include "text/SettableClock.h"

namespace {
using namespace casesync;
using fuzz::require;

constexpr const char* kPaths[] = {
    "/connect",
    "/method/GetServerDateTime",
    "/method/GetChildData",
    "/method/pExeSql",
    "/provider/OraAddProvider/open",
    "/provider/OraAddProvider/apply",
    "/provider/OraAddProvider/execute",
    "/provider/OraPrdTranMain/open",
    "/provider/OraPrdTranMain/apply",
    "/provider/OraPrdTranMain/execute",
    "/provider/Nothing/open",
    "/method/",
    "/",
};

std::int64_t totalChanges(db::Connection& db) {
  auto cursor = db.query("select total_changes()");
  return cursor->next() ? cursor->integer(0) : -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const char* path = kPaths[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kPaths) - 1)];
  const std::string body = input.ConsumeRemainingBytesAsString();
  const nlohmann::json request = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (request.is_discarded()) return 0;  // the HTTP side answers 400 before the service sees it

  auto db = db::openConnection("Provider=SQLite;Data Source=:memory:");
  fixtures::createServerSchema(*db);
  const text::SettableClock clock(text::LocalDateTime{2024, 6, 1, 10, 0, 0, 0});
  appserver::AppServerService service(*db, "prjKvSys.KvSys", clock);

  const std::int64_t before = totalChanges(*db);
  bool refusedAsMalformed = false;
  try {
    service.handle(path, request, appserver::Caller{});
  } catch (const appserver::RequestError& e) {
    require(e.status() >= 400 && e.status() < 500, "a refused request gets a 4xx status");
    refusedAsMalformed = true;
  } catch (const appserver::MalformedPacket&) {
    refusedAsMalformed = true;
  } catch (const db::Error&) {
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", path, e.what());
    require(false, "a request is answered or refused with a documented error");
  }
  if (refusedAsMalformed) require(totalChanges(*db) == before, "a malformed request changes nothing");
  return 0;
}
