/*
 * Merges per-dose details between two copies of a case. The dose list is cut into two-byte GBK
 * items and the free marks into UTF-8 characters, so item i lines up with mark i and with line i
 * of each multi-line column; each local item is looked up among the server's items, and that
 * server slot's lines and mark replace the local ones.
 */
#include "upload/ElsewhereDoses.h"

#include "text/Gbk.h"

namespace casesync::upload {

namespace {

// The dose items as GBK byte pairs; an odd last byte is no item.
std::vector<std::string> doseItems(std::string_view doses) {
  // The text is converted so that each dose is exactly two bytes, with unconvertible characters
  // replaced rather than failing; five bytes give two items and the fifth is dropped.
  std::string gbk = text::utf8ToGbk(doses, text::OnInvalid::Replace);
  std::vector<std::string> items;
  for (std::size_t i = 0; i + 1 < gbk.size(); i += 2) items.push_back(gbk.substr(i, 2));
  return items;
}

// The text split into its UTF-8 characters.
std::vector<std::string> characters(std::string_view text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = 1;
    while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
    out.emplace_back(text.substr(i, n));
    i += n;
  }
  return out;
}

std::string lineOrEmpty(const std::vector<std::string>& lines, std::size_t slot) {
  return slot < lines.size() ? lines[slot] : std::string();
}

void putLine(std::vector<std::string>& lines, std::size_t i, std::string value) {
  if (i < lines.size())
    lines[i] = std::move(value);
  else
    lines.push_back(std::move(value));
}

}  // namespace

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t start = pos;
    while (pos < text.size() && text[pos] != '\r' && text[pos] != '\n') ++pos;
    lines.emplace_back(text.substr(start, pos - start));
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
  }
  return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

void takeServerDoseDetails(DoseDetails& local, const DoseDetails& server) {
  const auto localItems = doseItems(local.doses);
  const auto serverItems = doseItems(server.doses);
  const auto serverMarks = characters(server.freeMarks);
  auto localMarks = characters(local.freeMarks);

  for (std::size_t i = 0; i < localItems.size(); ++i) {
    std::size_t slot = 0;
    while (slot < serverItems.size() && serverItems[slot] != localItems[i]) ++slot;
    if (slot == serverItems.size()) continue;

    putLine(local.batch, i, lineOrEmpty(server.batch, slot));
    putLine(local.doctor, i, lineOrEmpty(server.doctor, slot));
    putLine(local.site, i, lineOrEmpty(server.site, slot));
    putLine(local.registrar, i, lineOrEmpty(server.registrar, slot));
    // A server mark list too short for the slot gives "0"; a local mark list shorter than i is
    // left as it is.
    if (i < localMarks.size()) localMarks[i] = slot < serverMarks.size() ? serverMarks[slot] : "0";
  }

  local.freeMarks.clear();
  for (const auto& m : localMarks) local.freeMarks += m;
}

}  // namespace casesync::upload
