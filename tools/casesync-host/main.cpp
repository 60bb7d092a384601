// casesync-host: a small host program, doing what a real host does around
// the plug-in: it opens its local database itself, fills the shared data
// record of its shared-services library, loads libcasesync.so with dlopen,
// calls an entry point, and afterwards uses its connection again to show
// that the plug-in left it open and usable.
#include <dlfcn.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Autopilot.h"
#include "HostDatabase.h"
#include "casesync/casesync.h"
#include "casesync/publicdll.h"

namespace {

// These are the same values that kHelp's exit-status section lists; keep the two in step.
constexpr int kExitOk = 0;
constexpr int kExitEntryFailed = 1;  // the entry point did not return 1
constexpr int kExitHostFailed = 2;   // database, plug-in or connection problem
constexpr int kExitUsage = 64;

// Printed on stdout by --help. After a usage error only a hint to run --help is printed, not this
// text.
constexpr const char* kHelp = R"(usage: casesync-host --host-dir DIR --unit CODE --show updown|datatran
                     [--local CONNSTR] [--rights N] [--plugin FILE] [--calls N] [--auto]

Opens the local database, fills the shared data record, loads the plug-in
and calls ShowUpDnChild (updown) or ShowDataTran (datatran), which shows its
window until it is closed. Then runs a query of its own on the connection.

  --host-dir DIR   folder of the host program: INI/KVINI.ini and txt/ below it
  --unit CODE      code of the running unit (required)
  --show WINDOW    updown: the case transfer window; datatran: the status window
  --local CONNSTR  the local database, opened by this program (default:
                   Provider=SQLite;Data Source=local.db in DIR); SQLite paths
                   are taken from DIR, other providers go through ODBC
  --rights N       user rights byte of the shared record, 0-255 (default 0)
  --plugin FILE    the plug-in (default: libcasesync.so beside this program)
  --calls N        call the entry point N times in a row, as a host does over
                   a working day, checking the connection after each (default 1)
  --auto           no person needed: once the window is ready click Connect,
                   print the message log on stdout and close; message boxes
                   are printed on stderr as "[caption] text" and answered
                   with their default button

Exit status: 0 the window was shown and closed and the connection is still
usable; 1 the entry point did not return 1; 2 the database or the plug-in
could not be opened, or the connection was unusable afterwards, or the call
changed the process locale; 64 usage.
)";

// Filled by parse(). An empty local or plugin means run() picks the default, and the rights and
// calls bounds are enforced in parse().
struct Options {
  std::filesystem::path hostDir;
  std::string unit;
  std::string show;
  std::string local;
  int rights = 0;
  int calls = 1;
  std::filesystem::path plugin;
  bool autopilot = false;
  bool help = false;
};

std::filesystem::path programFolder() {
  std::error_code error;
  // If /proc cannot be read, the current directory is used instead, so the default plug-in is then
  // looked for there.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::current_path() : exe.parent_path();
}

// Empty when the options are usable, else the problem.
std::string parse(const std::vector<std::string_view>& args, Options& o) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // value() moves i past the option's value, so the value is not read again as an argument; it
    // gives nullopt when the option is the last argument.
    const auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return std::string(args[++i]);
    };
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--auto") {
      o.autopilot = true;
    } else if (arg == "--host-dir" || arg == "--unit" || arg == "--show" || arg == "--local" || arg == "--plugin" ||
               arg == "--rights" || arg == "--calls") {
      const std::optional<std::string> v = value();
      // An empty value such as --unit "" is refused here too, not only a missing one.
      if (!v || v->empty()) return std::string(arg) + " needs a value";
      if (arg == "--host-dir") o.hostDir = *v;
      if (arg == "--unit") o.unit = *v;
      if (arg == "--show") o.show = *v;
      if (arg == "--local") o.local = *v;
      if (arg == "--plugin") o.plugin = *v;
      if (arg == "--rights" || arg == "--calls") {
        const int lowest = arg == "--rights" ? 0 : 1, highest = arg == "--rights" ? 255 : 1000;
        std::size_t used = 0;
        int n = -1;
        try {
          // "12x" parses as 12 but leaves used at 2, so it is refused. A non-number throws, which
          // leaves n at -1 and used at 0, so it is refused as well.
          n = std::stoi(*v, &used);
        } catch (const std::exception&) {
        }
        if (used != v->size() || n < lowest || n > highest)
          return std::string(arg) + " must be a number from " + std::to_string(lowest) + " to " + std::to_string(highest) +
                 ", not '" + *v + "'";
        (arg == "--rights" ? o.rights : o.calls) = n;
      }
    } else {
      return "unknown argument '" + std::string(arg) + "'";
    }
  }
  // With --help the required options are not checked, so --help works alone.
  if (o.help) return {};
  if (o.hostDir.empty()) return "--host-dir is required";
  if (o.unit.empty()) return "--unit is required";
  if (o.show != "updown" && o.show != "datatran") return "--show must be updown or datatran";
  return {};
}

// The loaded plug-in; unloaded when it goes.
class Plugin {
 public:
  // RTLD_NOW resolves every symbol at load, so an unresolved dependency fails here rather than in
  // the middle of a call.
  explicit Plugin(const std::filesystem::path& file) : handle_(::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (!handle_) throw std::runtime_error(::dlerror());
  }
  // handle_ is never null here, because the constructor throws instead.
  ~Plugin() { ::dlclose(handle_); }
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  CsShowWindowFunction entryPoint(const char* name) const {
    void* symbol = ::dlsym(handle_, name);
    if (!symbol) throw std::runtime_error(std::string("the plug-in does not export ") + name);
    // Both entry points are called through the same CsShowWindowFunction type.
    return reinterpret_cast<CsShowWindowFunction>(symbol);
  }

 private:
  void* handle_;
};

int run(const Options& o) {
  // The shared record is filled before the plug-in is loaded or called.
  SetHostDir(o.hostDir.c_str());
  SetShareData(o.unit.c_str(), static_cast<std::uint8_t>(o.rights));

  const std::string local = o.local.empty() ? "Provider=SQLite;Data Source=local.db" : o.local;
  // A relative SQLite Data Source is resolved against hostDir, and the database is opened before
  // the plug-in is loaded.
  casesync::host::HostDatabase database(local, o.hostDir);
  const Plugin plugin(o.plugin.empty() ? programFolder() / "libcasesync.so" : o.plugin);
  const char* name = o.show == "updown" ? "ShowUpDnChild" : "ShowDataTran";
  const CsShowWindowFunction show = plugin.entryPoint(name);

  // Armed before the first call, so the autopilot starts inside the QApplication that the plug-in
  // creates.
  if (o.autopilot) casesync::host::armAutopilot(std::cout, std::cerr);
  const CsHostConnection connection = database.connection();
  // The plug-in may bring Qt into this process for the call; the process
  // must come back as it was, its locale included.
  const std::string locale = std::setlocale(LC_ALL, nullptr);
  for (int call = 0; call < o.calls; ++call) {
    // No window of our own: the plug-in's window is a top-level one.
    const int32_t result = show(&connection, 0);
    std::cout.flush();
    if (result != 1) {
      std::cerr << "casesync-host: " << name << " returned " << result << "\n";
      return kExitEntryFailed;
    }
    // Checked after every call, so a locale change is reported on the call that made it.
    if (const std::string now = std::setlocale(LC_ALL, nullptr); now != locale) {
      std::cerr << "casesync-host: " << name << " changed the process locale from " << locale << " to " << now << "\n";
      return kExitHostFailed;
    }
    // Throws if the plug-in left the connection unusable; main() turns that into exit 2.
    const long long cases = database.countCases();
    std::cout << "host connection still usable: Child holds " << cases << " cases\n";
  }
  // A SQLite statement that the plug-in left open shows up here as a refused close.
  if (const std::string problem = database.close(); !problem.empty()) {
    std::cerr << "casesync-host: the connection did not close cleanly: " << problem << "\n";
    return kExitHostFailed;
  }
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  Options options;
  // Usage problems exit with 64 before anything is opened.
  if (const std::string problem = parse(args, options); !problem.empty()) {
    std::cerr << "casesync-host: " << problem << "\ntry 'casesync-host --help'\n";
    return kExitUsage;
  }
  if (options.help) {
    std::cout << kHelp;
    return kExitOk;
  }
  // Exceptions from the database, dlopen, dlsym or countCases all end up here as exit 2.
  try {
    return run(options);
  } catch (const std::exception& e) {
    std::cerr << "casesync-host: " << e.what() << "\n";
    return kExitHostFailed;
  }
}
