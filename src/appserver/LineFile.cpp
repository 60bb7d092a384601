/*
 * Loads a whole GBK text file into UTF-8 lines and writes them back as GBK with CR LF endings.
 * Undecodable bytes are replaced in both directions. append reloads, adds one line and saves, so
 * each line reaches the disk at once.
 */
#include "appserver/LineFile.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "text/Gbk.h"

namespace casesync::appserver {

void LineFile::load() {
  lines_.clear();
  std::ifstream in(path_, std::ios::binary);
  // lines_ is already cleared, so a missing or partly read file leaves no lines.
  if (!in) return;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return;
  // Lines end in CR LF, LF or CR, as any editor may have left them.
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') continue;
    lines_.push_back(text::gbkToUtf8(std::string_view(bytes).substr(start, i - start), text::OnInvalid::Replace));
    // CR LF counts as one ending, so "a\r\n\r\nb" gives "a", "", "b".
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // A last line without an ending is kept, while a final ending adds no empty line.
  if (start < bytes.size())
    lines_.push_back(text::gbkToUtf8(std::string_view(bytes).substr(start), text::OnInvalid::Replace));
}

void LineFile::save() const {
  std::string bytes;
  for (const auto& line : lines_) {
    bytes += text::utf8ToGbk(line, text::OnInvalid::Replace);
    bytes += "\r\n";
  }
  std::ofstream out(path_, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closed before the check so that a failed flush also raises.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path_.string());
}

void LineFile::append(std::string line) {
  // load() replaces lines_, so lines added earlier but not saved are dropped.
  load();
  add(std::move(line));
  save();
}

}  // namespace casesync::appserver
