#include "AppServerService.h"

#include <vector>

#include "BoundStatements.h"
#include "CommandShapes.h"
#include "appserver/DataPacket.h"
#include "appserver/Wire.h"
#include "text/DateTimeText.h"

namespace casesync::appserver {

using nlohmann::json;

struct AppServerService::Provider {
  std::string_view name;
};

// An apply call's body, read and checked whole before anything is written.
struct AppServerService::ApplyRequest {
  std::string command;
  std::int64_t maxErrors = 0;
  std::vector<std::string> fields;
  std::vector<std::vector<db::Value>> inserted;
  std::vector<RowChange> modified;
};

namespace {

[[noreturn]] void malformed(const std::string& what) { throw RequestError(400, "malformed request: " + what); }

const std::string& textMember(const json& request, const char* name) {
  auto it = request.find(name);
  if (it == request.end() || !it->is_string()) malformed(std::string("\"") + name + "\" must be a text");
  const std::string& s = it->get_ref<const std::string&>();
  if (s.find_first_not_of(" \t\r\n") == std::string::npos) malformed(std::string("\"") + name + "\" is empty");
  return s;
}

const json& arrayMember(const json& request, const char* name) {
  static const json empty = json::array();
  auto it = request.find(name);
  if (it == request.end()) return empty;
  if (!it->is_array()) malformed(std::string("\"") + name + "\" must be a list");
  return *it;
}

std::vector<db::Value> valueRow(const json& row, std::size_t width, const std::string& where) {
  if (!row.is_array() || row.size() != width)
    malformed(where + " must be a list of " + std::to_string(width) + " values");
  std::vector<db::Value> out;
  out.reserve(width);
  for (const auto& v : row) out.push_back(valueFromJson(v));
  return out;
}

json packetAnswer(const DataPacket& packet) { return {{"packet", packetToJson(packet)}}; }

json applyAnswer(const ApplyOutcome& outcome) {
  json errors = json::array();
  for (const auto& e : outcome.errors) errors.push_back({{"row", e.row}, {"message", e.message}});
  return {{"errorCount", outcome.errorCount}, {"errors", std::move(errors)}};
}

// OraAddProvider receives new cases, opens the field list and the
// verification, and runs the department block; OraPrdTranMain lists and
// edits the transfer status rows. Each refuses what it is not for.
constexpr std::string_view kProviders[] = {wire::OraAddProvider, wire::OraPrdTranMain};

bool isAddProvider(std::string_view name) { return name == wire::OraAddProvider; }

}  // namespace

AppServerService::AppServerService(db::Connection& db, std::string serverName, const text::Clock& clock)
    : db_(db), serverName_(std::move(serverName)), clock_(clock) {}

template <class Work>
auto AppServerService::withSession(Work&& work) {
  std::lock_guard lock(mutex_);
  return work(db_);
}

Reply AppServerService::handle(std::string_view path, const json& request, const Caller& caller) {
  if (!request.is_object()) malformed("the body must be a JSON object");
  if (path == wire::Connect) return {connect(request)};
  if (path.substr(0, wire::MethodPrefix.size()) == wire::MethodPrefix)
    return method(path.substr(wire::MethodPrefix.size()), request, caller);
  if (path.substr(0, wire::ProviderPrefix.size()) == wire::ProviderPrefix)
    return provider(path.substr(wire::ProviderPrefix.size()), request, caller);
  throw RequestError(404, "no such call: " + std::string(path));
}

json AppServerService::connect(const json& request) const {
  const std::string& name = textMember(request, "server");
  if (name != serverName_) throw RequestError(404, "no application server is registered as \"" + name + "\"");
  return {{"server", serverName_}};
}

Reply AppServerService::method(std::string_view name, const json& request, const Caller& caller) {
  if (name == wire::GetServerDateTime)
    return {{{"value", text::formatDateTime("YYYY-MM-DD HH:NN:SS.zzz", clock_.now())}}};
  if (name == wire::GetChildData) {
    const DownloadPage page = recogniseDownloadPage(textMember(request, "command"));
    checkDownloadScope(caller, page);
    DataPacket packet = withSession([&](db::Connection& db) { return readDownloadPage(db, caller, page); });
    auto count = static_cast<std::int64_t>(packet.rows.size());
    return {{{"packet", packetToJson(packet)}, {"count", count}}};
  }
  if (name == wire::pExeSql) {
    const BatchDelete batch = recogniseBatchDelete(textMember(request, "command"));
    std::int64_t n = withSession([&](db::Connection& db) { return deleteBatch(db, caller, batch); });
    return {{{"rowsAffected", n}}, "batch-delete", n};
  }
  throw RequestError(404, "no remote method named " + std::string(name));
}

Reply AppServerService::provider(std::string_view rest, const json& request, const Caller& caller) {
  auto slash = rest.find('/');
  std::string_view name = rest.substr(0, slash);
  std::string_view operation = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  const std::string_view* found = nullptr;
  for (const auto& candidate : kProviders)
    if (candidate == name) found = &candidate;
  if (!found) throw RequestError(404, "no provider named " + std::string(name));
  const Provider p{*found};

  if (operation == wire::Open) return open(p, request, caller);
  if (operation == wire::Apply) return apply(p, request, caller);
  if (operation == wire::Execute) return execute(p, request, caller);
  throw RequestError(404, "provider " + std::string(name) + " has no operation \"" + std::string(operation) + "\"");
}

Reply AppServerService::open(const Provider& p, const json& request, const Caller& caller) {
  const std::string& command = textMember(request, "command");
  auto fetch = request.find("fetchRows");
  if (fetch != request.end() && !fetch->is_boolean()) malformed("\"fetchRows\" must be true or false");
  const bool fetchRows = fetch == request.end() || fetch->get<bool>();
  if (!isAddProvider(p.name)) {
    const DepartmentList list = recogniseDepartmentList(command);
    return {packetAnswer(withSession([&](db::Connection& db) {
      DataPacket packet = readDepartmentList(db, caller, list);
      if (!fetchRows) packet.rows.clear();
      return packet;
    }))};
  }
  // The upload opens the field list without rows and the verification with
  // them; neither is offered the other way round.
  if (!fetchRows) {
    recogniseChildFieldList(command);
    return {packetAnswer(withSession([&](db::Connection& db) { return readChildFields(db); }))};
  }
  const BatchVerification v = recogniseBatchVerification(command);
  return {packetAnswer(withSession([&](db::Connection& db) { return readVerification(db, caller, v); }))};
}

Reply AppServerService::apply(const Provider& p, const json& request, const Caller& caller) {
  ApplyRequest a;
  a.command = textMember(request, "command");
  auto maxIt = request.find("maxErrors");
  if (maxIt == request.end() || !maxIt->is_number_integer() || maxIt->get<std::int64_t>() < -1)
    malformed("\"maxErrors\" must be a whole number, -1 or more");
  a.maxErrors = maxIt->get<std::int64_t>();
  for (const auto& f : arrayMember(request, "fields")) {
    if (!f.is_string() || f.get_ref<const std::string&>().empty()) malformed("every field name must be a text");
    a.fields.push_back(f.get<std::string>());
  }
  for (const auto& row : arrayMember(request, "inserted"))
    a.inserted.push_back(valueRow(row, a.fields.size(), "an inserted row"));
  for (const auto& m : arrayMember(request, "modified")) {
    if (!m.is_object() || !m.contains("original") || !m.contains("current"))
      malformed("a modified row needs \"original\" and \"current\"");
    a.modified.push_back({valueRow(m["original"], a.fields.size(), "\"original\""),
                          valueRow(m["current"], a.fields.size(), "\"current\"")});
  }
  if ((!a.inserted.empty() || !a.modified.empty()) && a.fields.empty()) malformed("rows were sent without \"fields\"");

  const bool adds = isAddProvider(p.name);
  if (!a.inserted.empty() && !adds) throw RequestError(405, std::string(p.name) + " does not take appended rows");
  if (!a.modified.empty() && adds) throw RequestError(405, std::string(p.name) + " does not take edited rows");
  if (adds) {
    recogniseChildFieldList(a.command);
    ApplyOutcome out = withSession(
        [&](db::Connection& db) { return insertCases(db, caller, a.fields, a.inserted, a.maxErrors); });
    return {applyAnswer(out), "case-insert", out.written};
  }
  const DepartmentList list = recogniseDepartmentList(a.command);
  ApplyOutcome out = withSession(
      [&](db::Connection& db) { return updateDepartmentDays(db, caller, list, a.fields, a.modified, a.maxErrors); });
  return {applyAnswer(out), "department-days", out.written};
}

Reply AppServerService::execute(const Provider& p, const json& request, const Caller& caller) {
  if (!isAddProvider(p.name)) throw RequestError(405, std::string(p.name) + " does not execute commands");
  const DepartmentBlock block = recogniseDepartmentBlock(textMember(request, "command"));
  checkDepartmentBlockScope(caller, block);
  std::int64_t n = withSession([&](db::Connection& db) { return writeDepartmentRow(db, caller, block); });
  return {{{"rowsAffected", n}}, "department-row", n};
}

}  // namespace casesync::appserver
