/*
 * Decides how far back a download reaches and which margin cases it merges. bound gives the
 * selection's lower limit, inMargin spots a case found only through the margin, and takes combines
 * that with serverCopyNewer's 修改日期 comparison.
 */
#include "download/LookBack.h"

#include "config/ConfigFile.h"
#include "config/SettingValues.h"
#include "config/Settings.h"
#include "text/Calendar.h"
#include "text/DateTimeText.h"

namespace casesync::download {

text::LocalDateTime LookBack::bound() const {
  // Example: a 10-minute margin subtracts 600,000 milliseconds from the last download.
  return text::addMilliseconds(lastDown, -static_cast<std::int64_t>(minutes) * 60'000);
}

bool LookBack::inMargin(std::string_view serverUploadTime) const {
  const auto t = text::parseDateTime(serverUploadTime);
  return t && *t <= lastDown;
}

bool LookBack::takes(std::string_view serverUploadTime, bool localExists, std::string_view serverModified,
                     std::string_view localModified) const {
  // A case the unit lacks, or one uploaded after the last download, is merged without the date
  // check.
  if (!localExists || !inMargin(serverUploadTime)) return true;
  return serverCopyNewer(serverModified, localModified);
}

LookBack readLookBack(const std::filesystem::path& hostDir, const text::LocalDateTime& lastDown) {
  const auto file = config::ConfigFile::inHostDir(hostDir);
  return {lastDown, config::lookBackMinutes(file.ReadConfigString(config::setting::DownLookBack))};
}

bool serverCopyNewer(std::string_view serverModified, std::string_view localModified) {
  const auto server = text::parseDateTime(serverModified);
  if (!server) return false;
  const auto local = text::parseDateTime(localModified);
  return !local || *server > *local;
}

}  // namespace casesync::download
