/*
 * Maps a Rqbz key to its server level by reading two GBK characters as a decimal number and
 * matching that number against four named levels. Builds the enabled-server caption from the
 * labels of those levels.
 */
#include "localdb/ServerLevel.h"

#include <array>

#include "text/Gbk.h"

namespace casesync::localdb {
namespace {

struct NamedLevel {
  int number;
  std::string_view listLabel;
  std::string_view messageName;
};

constexpr std::array<NamedLevel, 4> kNamedLevels{{
    {0, "国家,", "国家服务器"},
    {10, "省,", "省服务器"},
    {20, "市,", "市服务器"},
    {30, "县,", "县服务器"},
}};

// Only ASCII digits count, so an empty or non-digit text gives no number.
std::optional<int> levelNumber(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  int value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

ServerLevel serverLevelOf(std::string_view key) {
  ServerLevel level;
  level.number = levelNumber(text::gbkMid(key, 7, 2));
  level.messageName = std::string(key);
  for (const NamedLevel& named : kNamedLevels) {
    // An empty optional never equals an int, so an unreadable key keeps the key itself as its
    // message name.
    if (level.number == named.number) {
      level.named = true;
      level.listLabel = named.listLabel;
      level.messageName = named.messageName;
    }
  }
  return level;
}

std::string serverListCaption(const std::vector<std::string>& keys) {
  std::string caption = "启用服务器列表:";
  for (const std::string& key : keys) caption += serverLevelOf(key).listLabel;
  caption.pop_back();  // the final comma, or the colon when no key named a level: one byte either way
  return caption;
}

}  // namespace casesync::localdb
