// LookBack: how far before its last download a download asks the server
// again, and which of the cases found only there it takes.
//
// A run stamps its uploads with the time its own download started. When
// another unit's run overlaps ours, a case it uploads while ours downloads
// carries a time before our last download, and the selection "uploaded
// after the last download" would never find it. So every download also asks
// for the cases uploaded in a margin before its last download (the setting
// [AppServer] DownLookBack, in minutes), and of those takes a case only when
// the unit lacks it or the server's copy was modified later (修改日期) than
// the local one: the echo of the unit's own uploads and its later local
// edits stay as they are, and an identical case writes no line. Cases after
// the last download are merged exactly as before.
//
// Value type and pure functions; any thread.
#pragma once

#include <filesystem>
#include <string_view>

#include "text/Clock.h"

namespace casesync::download {

struct LookBack {
  text::LocalDateTime lastDown;  // the unit's last download
  int minutes = 0;               // the margin

  // The lower bound of the selection: the last download less the margin.
  text::LocalDateTime bound() const;
  // True when a server case with this 上传时间 qualifies only through the
  // margin (no later than the last download). A time that cannot be read
  // is not in the margin: such a case keeps the merge it always had.
  bool inMargin(std::string_view serverUploadTime) const;
  // Whether a case found in the margin is merged: false only when it is in
  // the margin, the unit has it, and the server copy is not newer.
  bool takes(std::string_view serverUploadTime, bool localExists, std::string_view serverModified,
             std::string_view localModified) const;
};

// The margin the installation in `hostDir` configures, around `lastDown`.
LookBack readLookBack(const std::filesystem::path& hostDir, const text::LocalDateTime& lastDown);

// True when the server's 修改日期 lies after the local one. A server time
// that cannot be read is never newer; a local one that cannot be read is
// older than any readable server time.
bool serverCopyNewer(std::string_view serverModified, std::string_view localModified);

}  // namespace casesync::download
