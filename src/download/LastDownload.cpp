/*
 * Reads the ChildDown flag row and joins its date text and time text, each parsed by the host,
 * into one date-time.
 */
#include "download/LastDownload.h"

#include "localdb/LocalStatements.h"

namespace casesync::download {

std::optional<text::LocalDateTime> readLastDownload(db::Connection& local, const host::HostServices& host) {
  auto flag = local.query(localdb::SelectLastDownload);
  if (!flag->next()) return std::nullopt;
  return text::addTimeOfDay(host.FormatStrToDate(flag->text(std::size_t{0})),
                            host.FormatStrToTime(flag->text(std::size_t{1})));
}

}  // namespace casesync::download
