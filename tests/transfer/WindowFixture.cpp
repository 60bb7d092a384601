/*
 * Builds what a case transfer window needs around it in a test and hands it out as one context.
 * The constructor writes the configuration file and opens the local SQLite database with the
 * fixture schema before any window exists. context() passes references to the fixture's own
 * members, so the fixture must outlive every window made from it. showWindow creates the window
 * first and then shows it through the window's dispatch. ScriptedSteps::call records each step
 * name in the shared StepScript before it throws or answers.
 */
#include "transfer/WindowFixture.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "fixtures/Schema.h"
#include "fixtures/TableRows.h"
#include "support/OneResultConnection.h"
#include "support/SqliteFile.h"
#include "text/Gbk.h"

namespace casesync::testing {

// host is built from dir.path() in the initialiser list, which works because dir is declared
// before host and so is constructed first.
WindowFixture::WindowFixture(std::string unitCode, std::string_view ini)
    : host(dir.path(), host::ShareData{std::move(unitCode), 0}) {
  writeIni(ini);
  // The host's connection allows one open result at a time.
  local = std::make_unique<testsupport::OneResultConnection>(testsupport::openSqliteFile(dir.file("local.db")));
  fixtures::createLocalSchema(*local);
}

void WindowFixture::writeIni(std::string_view utf8) {
  std::filesystem::create_directories(dir.path() / "INI");
  std::ofstream out(dir.path() / "INI" / "KVINI.ini", std::ios::binary | std::ios::trunc);
  const std::string gbk = text::utf8ToGbk(utf8);
  out.write(gbk.data(), static_cast<std::streamsize>(gbk.size()));
}

std::string WindowFixture::readIni() const {
  std::ifstream in(dir.path() / "INI" / "KVINI.ini", std::ios::binary);
  const std::string gbk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text::gbkToUtf8(gbk);
}

void WindowFixture::addConformingData() {
  fixtures::insertVaccineTable(*local);
  exec("insert into child(儿童内码, 儿童编码, 儿童姓名) values('1', '320102201901010011', '王小明')");
}

transfer::TFormUpDownChild::Context WindowFixture::context() {
  return transfer::TFormUpDownChild::Context{*local, view, host, clock, dir.path()};
}

std::unique_ptr<transfer::TFormUpDownChild> WindowFixture::createWindow() {
  return std::make_unique<transfer::TFormUpDownChild>(context());
}

std::unique_ptr<transfer::TFormUpDownChild> WindowFixture::showWindow() {
  auto window = createWindow();
  window->dispatch([&] { window->FormShow(); });
  return window;
}

bool ScriptedSteps::call(const std::string& name, bool result) {
  s_.calls.push_back(name);
  // The name is recorded before the throw, so the failing step still appears last in calls.
  if (s_.throwIn == name) throw std::runtime_error(s_.errorText);
  return result;
}

}  // namespace casesync::testing
