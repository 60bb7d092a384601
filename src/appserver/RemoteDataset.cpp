/*
 * Carries a remote dataset's open, apply and execute operations to the provider's endpoints over
 * the borrowed link, turning data packets into the in-memory dataset and its changed rows into
 * JSON arrays. Any answer that lacks a promised member, or carries a broken packet, throws
 * LinkError.
 */
#include "appserver/RemoteDataset.h"

#include <nlohmann/json.hpp>

#include "appserver/LinkErrors.h"
#include "appserver/Wire.h"

namespace casesync::appserver {

namespace {

// One array element per value, in the dataset's column order, which matches the "fields" names
// sent with it.
nlohmann::json rowToJson(const MemDataset::Row& row) {
  nlohmann::json r = nlohmann::json::array();
  for (const auto& v : row) r.push_back(valueToJson(v));
  return r;
}

std::int64_t integerMember(const nlohmann::json& answer, const char* name) {
  auto it = answer.find(name);
  // A missing member and a non-integer one both throw, so a caller never gets a silent zero.
  if (it == answer.end() || !it->is_number_integer())
    throw LinkError(std::string("the provider's answer has no whole number \"") + name + "\"");
  return it->get<std::int64_t>();
}

}  // namespace

std::string RemoteDataset::path(std::string_view operation) const {
  // For example, provider "OraAddProvider" and operation "open" give
  // "/provider/OraAddProvider/open".
  return std::string(wire::ProviderPrefix) + provider_ + "/" + std::string(operation);
}

void RemoteDataset::open() {
  // Closing first means a failed call or packet leaves the dataset empty and inactive, not holding
  // the previous rows.
  close();
  nlohmann::json answer = link_.call(path(wire::Open), {{"command", command_}, {"fetchRows", fetchRows_}});
  auto packet = answer.find("packet");
  if (packet == answer.end()) throw LinkError("the provider's answer carries no data packet");
  try {
    data_.load(packetFromJson(*packet));
  } catch (const MalformedPacket& e) {
    throw LinkError(std::string("the provider sent a broken data packet: ") + e.what());
  }
  // Set only after the packet has loaded, so active() never reports a half-loaded dataset.
  active_ = true;
}

void RemoteDataset::close() noexcept {
  data_.clear();
  active_ = false;
}

RemoteDataset::ApplyResult RemoteDataset::applyUpdates(int maxErrors) {
  data_.cancel();
  nlohmann::json fields = nlohmann::json::array();
  for (const auto& f : data_.fields()) fields.push_back(f.name);
  nlohmann::json inserted = nlohmann::json::array();
  for (std::size_t r : data_.insertedRows()) inserted.push_back(rowToJson(data_.row(r)));
  nlohmann::json modified = nlohmann::json::array();
  for (const auto& m : data_.modifiedRows())
    modified.push_back({{"original", rowToJson(m.original)}, {"current", rowToJson(data_.row(m.row))}});

  ApplyResult result;
  // With nothing appended or edited, no call is made and the result is zero errors.
  if (inserted.empty() && modified.empty()) return result;
  nlohmann::json request = {{"command", command_},
                            {"maxErrors", maxErrors},
                            {"fields", std::move(fields)},
                            {"inserted", std::move(inserted)},
                            {"modified", std::move(modified)}};
  // Cleared before the call, so a call that throws leaves no change log behind to be sent again.
  data_.clearChanges();
  nlohmann::json answer = link_.call(path(wire::Apply), request);
  result.errorCount = integerMember(answer, "errorCount");
  if (auto errors = answer.find("errors"); errors != answer.end() && errors->is_array()) {
    for (const auto& e : *errors) {
      RowError re;
      // An error entry lacking "row" or "message" keeps row 0 or an empty message instead of
      // failing the whole result.
      if (auto r = e.find("row"); r != e.end() && r->is_number_integer()) re.row = r->get<std::int64_t>();
      if (auto m = e.find("message"); m != e.end() && m->is_string()) re.message = m->get<std::string>();
      result.errors.push_back(std::move(re));
    }
  }
  return result;
}

std::int64_t RemoteDataset::execute() {
  nlohmann::json answer = link_.call(path(wire::Execute), {{"command", command_}});
  return integerMember(answer, "rowsAffected");
}

}  // namespace casesync::appserver
