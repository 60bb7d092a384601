// The database backends the behaviour tests run on, and the fixture that
// gives each test a fresh database file on one of them.
//
// A backend turns a database file path into a connection string in OLE DB
// form; openConnection then picks the backend from it. A backend that needs
// set-up (a driver registration, say) does it inside its factory, before it
// returns the string. Tests run on one thread.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/Connection.h"
#include "db_odbc/sqlite_odbc_driver.h"

namespace casesync::db::testing {

struct Backend {
  std::string name;  // used in test names: letters and digits only
  std::function<std::string(const std::string& databaseFile)> connectionString;
  // False where the driver describes every expression column (count(*) …) as
  // text; SQL Server's drivers and the direct SQLite backend type them.
  bool typesExpressionColumns = true;
};

inline std::vector<Backend> backends() {
  return {
      {"Sqlite", [](const std::string& file) { return "Provider=SQLite;Data Source=" + file; }},
      // The same file through unixODBC and the SQLite ODBC driver: the ODBC backend's path.
      {"SqliteOdbc", [](const std::string& file) { return sqliteOdbcConnectionString(file); }, false},
  };
}

inline std::string backendName(const ::testing::TestParamInfo<Backend>& info) { return info.param.name; }

// A fresh folder per test, removed afterwards, with a database file in it.
class BackendTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    dir_ = std::filesystem::path(::testing::TempDir()) / ("casesync_db_" + name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::string file(const std::string& name = "test.db") const { return (dir_ / name).string(); }
  std::string connectionString(const std::string& name = "test.db") const {
    return GetParam().connectionString(file(name));
  }
  std::unique_ptr<Connection> open(const std::string& name = "test.db") const {
    return openConnection(connectionString(name));
  }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

}  // namespace casesync::db::testing
