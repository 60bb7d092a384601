// What a test server's database holds, as one digest: equal digests before
// and after a series of refused calls show that nothing was written. On
// SQLite it is the bytes of the file and its write-ahead log as they lie on
// disk; on MariaDB, where there is no file of the test's own, the rows of
// the county tables read through the fixture's connection. Header-only; one
// thread.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Credentials.h"
#include "ServerFixture.h"

namespace casesync::testing {

inline std::string databaseImage(const std::filesystem::path& file) {
  std::string bytes;
  for (const auto& part : {file, std::filesystem::path(file.string() + "-wal")}) {
    std::ifstream in(part, std::ios::binary);
    bytes += std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes += '\0';
  }
  return appserver::sha256Hex(bytes);
}

inline std::string databaseImage(ServerFixture& f) {
  if (!f.onMariaDb()) return databaseImage(f.dir.file("server.db"));
  std::string rows;
  for (const char* table : {"Child", "Department"}) {
    // Every column of a row as text, NULL told apart from an empty text; the
    // sorted lines do not depend on the order the rows come in.
    auto cursor = f.server->query(std::string("SELECT * FROM ") + table);
    std::vector<std::string> lines;
    while (cursor->next()) {
      std::string line;
      for (std::size_t i = 0; i < cursor->columns().size(); ++i)
        line += cursor->isNull(i) ? std::string("\x01") : cursor->text(i) + '\x02';
      lines.push_back(std::move(line));
    }
    std::sort(lines.begin(), lines.end());
    rows += table;
    for (const auto& l : lines) rows += '\n' + l;
  }
  return appserver::sha256Hex(rows);
}

}  // namespace casesync::testing
