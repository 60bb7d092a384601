/*
 * Each function posts one request to "/method/<name>" and reads the member its answer promises.
 * Transport and refusal errors come from the link; a missing member or a broken packet becomes
 * LinkError.
 */
#include "appserver/RemoteMethods.h"

#include <nlohmann/json.hpp>

#include "appserver/LinkErrors.h"
#include "appserver/Wire.h"

namespace casesync::appserver {

namespace {

std::string methodPath(std::string_view name) { return std::string(wire::MethodPrefix) + std::string(name); }

// An answer without the promised member means the program at the other end
// does not speak our protocol; the user sees that as a network failure.
const nlohmann::json& member(const nlohmann::json& answer, const char* name, std::string_view method) {
  auto it = answer.find(name);
  if (it == answer.end())
    throw LinkError("the answer to " + std::string(method) + " has no \"" + name + "\"");
  return *it;
}

}  // namespace

std::string GetServerDateTime(SocketApp& link) {
  nlohmann::json answer = link.call(methodPath(wire::GetServerDateTime), nlohmann::json::object());
  const auto& v = member(answer, "value", wire::GetServerDateTime);
  // A present but non-string value yields an empty string rather than an error.
  return v.is_string() ? v.get<std::string>() : std::string();
}

ChildData GetChildData(SocketApp& link, std::string_view command) {
  nlohmann::json answer = link.call(methodPath(wire::GetChildData), {{"command", std::string(command)}});
  const auto& count = member(answer, "count", wire::GetChildData);
  // The count is checked before the packet is converted.
  if (!count.is_number_integer()) throw LinkError("the row count of GetChildData is not a whole number");
  try {
    return {packetFromJson(member(answer, "packet", wire::GetChildData)), count.get<std::int64_t>()};
  } catch (const MalformedPacket& e) {
    throw LinkError(std::string("GetChildData sent a broken data packet: ") + e.what());
  }
}

void pExeSql(SocketApp& link, std::string_view command) {
  // The answer is discarded; only the exceptions the call throws report failure.
  link.call(methodPath(wire::pExeSql), {{"command", std::string(command)}});
}

}  // namespace casesync::appserver
