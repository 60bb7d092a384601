// DownloadChildJJ: brings a downloaded case's vaccination-elsewhere rows
// (child_jj) from the server into the local database.
//
// The server's rows replace the local ones of the case as a whole; a case the
// server has no rows for keeps its local rows, since an empty answer does not
// say the rows were removed. Rows are copied column by column in position
// order (the two tables share their layout) with bound parameters, and read
// one at a time. Errors are not caught here: a failed copy ends the run.
// Borrows both connections; the caller's thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "db/Connection.h"

namespace casesync::download {

std::string childJJSelectSql(std::string_view id);
std::string childJJDeleteSql(std::string_view id);

// `execLocalSql` runs the delete the way the window runs its scratch
// statements (true = it ran; the outcome is not examined, as a delete of no
// rows and a failed one leave the copy to find out).
void DownloadChildJJ(db::Connection& server, db::Connection& local,
                     const std::function<bool(std::string_view)>& execLocalSql, std::string_view id);

}  // namespace casesync::download
