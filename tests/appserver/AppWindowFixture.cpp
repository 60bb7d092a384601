/*
 * Sets up an end-to-end test of the transfer window: an application server fixture, a host folder
 * whose KVINI.ini points at that server's port, and a local SQLite database with schema, vaccine
 * table and a ChildDown date flag. Tests add generated cases on either side, open the window or
 * run one session step through it, and read back counts, text and files.
 */
#include "AppWindowFixture.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "fixtures/CaseWriter.h"
#include "fixtures/Schema.h"
#include "fixtures/TableRows.h"
#include "support/OneResultConnection.h"
#include "support/SqliteFile.h"
#include "text/Gbk.h"
#include "transfer/ProductionSteps.h"

namespace casesync::testing {

namespace {
fixtures::CaseGeneratorOptions generatorFor(const std::string& unitCode) {
  fixtures::CaseGeneratorOptions o;
  o.unitCode = unitCode;
  // Generated cases never have an empty sex and are never moved.
  o.emptySexPercent = 0;
  o.movedPercent = 0;
  return o;
}
}  // namespace

AppWindowFixture::AppWindowFixture(std::string unitCode, ServerFixture::Options serverOptions,
                                   const std::filesystem::path& mariaDbServer)
    : server(std::move(serverOptions), {}, mariaDbServer),
      host(dir.path(), host::ShareData{unitCode, 0}), generator(generatorFor(unitCode)) {
  // The ini needs the server's port, so the server member has to be started already.
  writeIni(appServerIni());
  // The host's connection allows one open result at a time.
  local = std::make_unique<testsupport::OneResultConnection>(testsupport::openSqliteFile(dir.file("local.db")));
  fixtures::createLocalSchema(*local);
  fixtures::insertVaccineTable(*local);
  fixtures::insertDateFlag(*local, {"ChildDown", "儿童个案下载时间", "2024-05-29", "09:30:00.000", "1"});
}

std::string AppWindowFixture::appServerIni(const std::string& extra) const {
  // Each key ends in CR LF, and extra is appended unchanged after the port line.
  return "[AppServer]\r\nSrvConType=1\r\nServerAddr=127.0.0.1\r\nServerPort=" +
         std::to_string(server.process->port()) + "\r\n" + extra;
}

void AppWindowFixture::writeIni(const std::string& utf8) {
  std::filesystem::create_directories(dir.path() / "INI");
  std::ofstream out(dir.path() / "INI" / "KVINI.ini", std::ios::binary | std::ios::trunc);
  // The ini is stored as GBK and replaces any earlier one.
  const std::string gbk = text::utf8ToGbk(utf8);
  out.write(gbk.data(), static_cast<std::streamsize>(gbk.size()));
}

std::unique_ptr<transfer::TFormUpDownChild> AppWindowFixture::showWindow() {
  auto window = std::make_unique<transfer::TFormUpDownChild>(transfer::TFormUpDownChild::Context{*local, view, host, clock, dir.path()});
  // FormShow runs inside the window's dispatch.
  window->dispatch([&] { window->FormShow(); });
  return window;
}

std::unique_ptr<transfer::TFormUpDownChild> AppWindowFixture::runOnce() {
  auto window = showWindow();
  window->setSteps(transfer::makeProductionSteps(*window));
  // The steps are set before the click that starts the run.
  window->dispatch([&] { window->BitBtnConServerClick(); });
  return window;
}

AppWindowFixture::StepRun AppWindowFixture::runStep(void (appserver::AppSrvSession::*step)()) {
  StepRun run{showWindow(), nullptr};
  // The session is built from the window's run and kept in StepRun with the window, so both live
  // as long as the test holds the result.
  run.session = std::make_unique<appserver::AppSrvSession>(run.window->run());
  if (!run.session->ConnectAppSrv()) throw std::runtime_error("the test's application server did not answer");
  // Only the chosen step runs, through the member pointer, inside the window's dispatch.
  run.window->dispatch([&] { ((*run.session).*step)(); });
  return run;
}

fixtures::GeneratedCase AppWindowFixture::makeCase(const std::string& status, const std::string& flag) {
  auto c = generator.next();
  c["数据状态"] = status;
  c["上传标志"] = flag;
  return c;
}

void AppWindowFixture::addLocal(const fixtures::GeneratedCase& c) { fixtures::insertCase(*local, c); }
void AppWindowFixture::addServer(const fixtures::GeneratedCase& c) { fixtures::insertCase(*server.server, c); }

std::int64_t AppWindowFixture::localCount(const std::string& sql) {
  auto c = local->query(sql);
  // Gives -1 rather than 0 when no row came back, so an empty answer is not taken for a zero
  // count.
  return c->next() ? c->integer(std::size_t{0}) : -1;
}

std::string AppWindowFixture::localText(const std::string& sql) {
  auto c = local->query(sql);
  return c->next() ? c->text(std::size_t{0}) : "<no row>";
}

std::string AppWindowFixture::serverText(const std::string& sql) {
  auto c = server.server->query(sql);
  return c->next() ? c->text(std::size_t{0}) : "<no row>";
}

std::string AppWindowFixture::fileText(const std::string& name) const {
  std::ifstream in(dir.path() / name, std::ios::binary);
  const std::string gbk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Files are read as raw GBK bytes and returned as UTF-8.
  return text::gbkToUtf8(gbk);
}

}  // namespace casesync::testing
