// ElsewhereDoses: the per-dose details of a case and the rule that brings the
// server's details of shared doses into the local record.
//
// A case lists its doses in 接种疫苗 as two-byte items (GBK bytes); the
// per-dose columns hold one line (疫苗批号, 接种医师, 接种位置, 登记医生) or one
// character (免费疫苗) per item, in the same order. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace casesync::upload {

// Lines split at CR LF, LF or CR; a final line break ends the last line
// rather than starting an empty one.
std::vector<std::string> splitLines(std::string_view text);
// Every line followed by CR LF.
std::string joinLines(const std::vector<std::string>& lines);

struct DoseDetails {
  std::string doses;      // 接种疫苗, trimmed
  std::string freeMarks;  // 免费疫苗, trimmed
  std::vector<std::string> batch, doctor, site, registrar;
};

// For each local dose item i that the server lists too, the server's batch,
// doctor, site and registrar of that item become line i of the local lists
// (appended when a local list is shorter), and its free mark becomes local
// mark i when the local marks are that long. Only whole items match: a code
// that appears across two server items ("A1B2" holds "1B") is another dose.
// Doses only the server lists are not added; doses only the local lists keep
// their details.
void takeServerDoseDetails(DoseDetails& local, const DoseDetails& server);

}  // namespace casesync::upload
