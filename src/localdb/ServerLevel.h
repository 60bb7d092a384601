// Server levels of the enabled Rqbz rows. Characters 7-8 of 日期标志 give the
// level: 00 national, 10 province, 20 city, 30 county. Any other number (or
// characters that are not digits) is still a server row; it only has no
// short name, and messages name it by its key.
// Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace casesync::localdb {

struct ServerLevel {
  std::optional<int> number;  // characters 7-8 as a number; empty when not digits
  bool named = false;         // 0, 10, 20 or 30
  std::string listLabel;      // "国家," "省," "市," "县," or empty
  std::string messageName;    // "国家服务器" … or the key itself
};

// key: the row's 日期标志, UTF-8; positions counted in GBK bytes.
ServerLevel serverLevelOf(std::string_view key);

// The caption that lists the enabled servers, from their keys in order:
// "启用服务器列表:" and each named level's list label, without the final
// comma ("启用服务器列表:省,县"), or without the colon when no key names a level.
std::string serverListCaption(const std::vector<std::string>& keys);

}  // namespace casesync::localdb
