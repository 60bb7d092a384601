#include "config/SettingValues.h"

#include "config/Settings.h"
#include "text/AsciiCase.h"

namespace casesync::config {

LineKind lineKindOf(std::string_view fileType) {
  const std::string upper = text::toUpperAscii(fileType);
  if (upper == setting::LineKindTelephone) return LineKind::Telephone;
  if (upper == setting::LineKindInternet) return LineKind::Internet;
  return LineKind::Other;
}

bool isVpnClientKind(std::string_view clientPrgKind) { return clientPrgKind == setting::ClientKindVpn; }

std::vector<std::string> splitPhoneList(std::string_view phoneList) {
  std::vector<std::string> numbers;
  for (std::size_t end = phoneList.find(';'); end != std::string_view::npos; end = phoneList.find(';')) {
    numbers.emplace_back(phoneList.substr(0, end));
    phoneList.remove_prefix(end + 1);
  }
  return numbers;
}

}  // namespace casesync::config
