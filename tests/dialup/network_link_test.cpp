// Link-up and release for each line kind: what they check, what they show,
// what they return, and which remote-access connections they leave up.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DialUpFixture.h"
#include "net/NetworkLink.h"
#include "net/NovllFormUnattended.h"
#include "platform/RemoteAccessSimulator.h"

namespace casesync::net {
namespace {

using dialuptest::CountingWait;
using dialuptest::HostFolder;
using ::testing::IsEmpty;

// Records every message box in order and answers with the request's own default, so nothing waits
// for a user.
class RecordingDialogs : public host::Dialogs {
 public:
  std::vector<host::MessageBoxRequest> boxes;
  host::MessageAnswer messageBox(const host::MessageBoxRequest& request) override {
    boxes.push_back(request);
    return request.defaultAnswer;
  }
};

// Phone 2001 connects, 2002 is busy; another program holds a connection.
constexpr const char* kBook =
    "[Entry TARNWELL]\n"
    "[Number 2001]\nResult=connect\n"
    "[Number 2002]\nResult=busy\n"
    "[Connection Other program]\n";

// What one NetworkLink call left behind, read back from the dialogs, the simulator and the wait
// counter.
struct Outcome {
  bool result = false;
  std::vector<std::string> boxes;  // "caption|text"
  int testCalls = 0;
  // Counts every connection still up in the simulator, including the other program's.
  std::size_t connectionsLeft = 0;
  std::size_t waits = 0;
  // Numbers in the order the simulator was asked to dial them.
  std::vector<std::string> dialled;
};

// The simulator is built only after the config and phone book are written. The simulator, dialogs
// and wait counter live as long as the fixture, so successive run() calls share the line. Recorded
// boxes, waits and dialled numbers accumulate across those calls.
class LinkFixture {
 public:
  explicit LinkFixture(const std::string& config, const std::string& registry = "") {
    host.writeConfig(config);
    host.writePhoneBook(kBook);
    if (!registry.empty()) host.write("INI/registry.ini", registry);
    simulator = std::make_unique<platform::RemoteAccessSimulator>(host.phoneBook());
  }

  enum class Call { Open, OpenApp, Close, CloseApp };

  // Each run builds a fresh screen, services and NetworkLink over the shared state, makes one
  // call, and then snapshots the outcome.
  Outcome run(Call call, bool testPasses = true) {
    Outcome out;
    // The connection test ignores its owner dialogs; it only counts calls and returns the scripted
    // verdict.
    const ConnectionTest test = [&](host::Dialogs&) {
      ++out.testCalls;
      return testPasses;
    };
    UnattendedDialUpScreen screen(dialogs);
    // The simulator, the unattended screen, the counting wait, and a callback that answers 0 for
    // any argument.
    LinkServices services{*simulator, screen, waits.wait(), [](int) { return 0; }};
    NetworkLink link(host.configFile(), dialogs, services);
    switch (call) {
      case Call::Open: out.result = link.OpenNetworkLink(test); break;
      case Call::OpenApp: out.result = link.OpenNetworkLinkApp(test); break;
      case Call::Close: out.result = link.CloseNetworkLink(); break;
      case Call::CloseApp: out.result = link.CloseNetworkLinkApp(); break;
    }
    for (const host::MessageBoxRequest& box : dialogs.boxes) out.boxes.push_back(box.caption + "|" + box.text);
    std::vector<platform::RasConnection> up;
    simulator->enumConnections(100, up);
    out.connectionsLeft = up.size();
    out.waits = waits.waits.size();
    out.dialled = simulator->dialledNumbers();
    return out;
  }

  HostFolder host;
  RecordingDialogs dialogs;
  CountingWait waits;
  std::unique_ptr<platform::RemoteAccessSimulator> simulator;
};

// An internet line whose upload server is a dotted address, with extra sections appended after it.
std::string internet(const std::string& extra) {
  return "[DownUptype]\r\nFileType=internet\r\n[KvUp]\r\nData Source=10.1.2.3\r\n" + extra;
}

// The line-kind value is matched case-insensitively (TELPHONE, telphone, internet, INTERNET). A
// connectionsLeft of 1 includes the kBook connection of another program whenever no window hung it
// up. Dial=0 and the dial-up application-server call skip the connection test entirely. The
// internet application-server call still runs it.
TEST(NetworkLinkUp, EachLineKind) {
  struct Case {
    const char* name;
    std::string config;
    std::string registry;
    LinkFixture::Call call;
    bool testPasses;
    bool result;
    std::vector<std::string> boxes;
    int testCalls;
    std::size_t connectionsLeft;
  };
  using Call = LinkFixture::Call;
  const std::string vpnAuto = "[Internet]\r\nClientPrgAuto=1\r\n";
  const std::string vpnRegistry = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\CheckPoint\\SDs\\5.0]\nInstallationDir=";
  const std::string phone = "[DownUptype]\r\nFileType=TELPHONE\r\n[DialUp]\r\nphone=2001;\r\n";
  const Case cases[] = {
      {"no line kind", "", "", Call::Open, true, true, {}, 0, 1},
      {"another line kind", "[DownUptype]\r\nFileType=LAN\r\n", "", Call::Open, true, true, {}, 0, 1},
      {"dial-up left to the user", "[DownUptype]\r\nFileType=TELPHONE\r\n[DialUp]\r\nDial=0\r\n", "", Call::Open,
       false, true, {}, 0, 1},
      {"dial-up connects, test passes", phone, "", Call::Open, true, true, {}, 1, 1},
      {"dial-up connects, test fails", phone, "", Call::Open, false, false, {}, 1, 0},
      {"dial-up busy", "[DownUptype]\r\nFileType=telphone\r\n[DialUp]\r\nphone=2002;\r\n", "", Call::Open, true,
       false, {"提示|线路忙,请稍后再拨!"}, 0, 1},
      {"dial-up, application server", phone, "", Call::OpenApp, false, true, {}, 0, 1},
      {"internet, test passes", internet(""), "", Call::Open, true, true, {}, 1, 1},
      {"internet, application server test fails", internet(""), "", Call::OpenApp, false, false,
       {"提示|数据库连接失败！"}, 1, 1},
      {"internet, no address", "[DownUptype]\r\nFileType=INTERNET\r\n", "", Call::Open, true, false,
       {"警告|无效的IP地址！请先进行连接属性设置！"}, 0, 1},
      // A host name makes the configuration scrambled; four characters unscramble to nothing.
      {"internet, scrambled address too short", "[DownUptype]\r\nFileType=INTERNET\r\n[KvUp]\r\nData Source=abcd\r\n",
       "", Call::Open, true, false, {"警告|无效的IP地址！请先进行连接属性设置！"}, 0, 1},
      {"internet, VPN client without registry key", internet(vpnAuto), "", Call::Open, true, false,
       {"警告|没有找到VPN客户端程序！"}, 0, 1},
      {"internet, VPN service client present", internet(vpnAuto), vpnRegistry + "@VPN@\n", Call::Open, true, true,
       {}, 1, 1},
      {"internet, VPN GUI client wanted, service client present", internet(vpnAuto + "VPNMode=1\r\n"),
       vpnRegistry + "@VPN@\n", Call::Open, true, false, {"警告|没有找到VPN客户端程序！"}, 0, 1},
      {"internet, other client missing ('vpn' is not VPN)", internet(vpnAuto + "ClientPrgKind=vpn\r\n"), "",
       Call::Open, true, false, {"警告|没有找到APN客户端程序！"}, 0, 1},
      {"internet, other client present", internet(vpnAuto + "ClientPrgKind=APN\r\nClientPrgName=@APN@\r\n"), "",
       Call::Open, true, true, {}, 1, 1},
      {"internet, client not required", internet("[Internet]\r\nClientPrgAuto=0\r\nClientPrgName=/nowhere\r\n"), "",
       Call::Open, true, true, {}, 1, 1},
  };
  // Each case gets its own fixture. Its config and registry are then overwritten with the case's
  // text, with markers resolved.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkFixture f("", "");
    // Client programs live in the host folder; the configuration names them the Windows way.
    f.host.write("vpn/Bin/ConnSHApp.exe", "");
    f.host.write("apn/APNGW SRC.exe", "");
    // Replaces the first occurrence of each marker; both markers are five characters, hence the
    // fixed length. @APN@ becomes a path whose last separator is a backslash, while the file on
    // disk is apn/APNGW SRC.exe.
    const auto place = [&](std::string text) {
      for (const auto& [mark, relative] : {std::pair{"@VPN@", "vpn"}, std::pair{"@APN@", "apn\\APNGW SRC.exe"}})
        if (const auto at = text.find(mark); at != std::string::npos)
          text.replace(at, 5, f.host.path().string() + "/" + relative);
      return text;
    };
    f.host.writeConfig(place(c.config));
    // No registry file is written for cases without registry text, since the fixture was built
    // with an empty registry.
    if (!c.registry.empty()) f.host.write("INI/registry.ini", place(c.registry));

    const Outcome out = f.run(c.call, c.testPasses);
    EXPECT_EQ(out.result, c.result);
    EXPECT_EQ(out.boxes, c.boxes);
    EXPECT_EQ(out.testCalls, c.testCalls);
    EXPECT_EQ(out.connectionsLeft, c.connectionsLeft);
  }
}

// Every case starts with the kBook connection of another program up, so hangsUp means that
// connection is gone afterwards. Internet lines are kept unless NetLink=2, and a dial-up left to
// the user (Dial=0) is left up too. Every other kind is hung up.
TEST(NetworkLinkRelease, HangsUpUnlessTheLineIsLeftAlone) {
  struct Case {
    const char* name;
    std::string config;
    bool hangsUp;
  };
  for (const Case& c : {
           Case{"no line kind", "", true},
           Case{"another line kind", "[DownUptype]\r\nFileType=ADSL\r\n", true},
           Case{"dial-up dialled", "[DownUptype]\r\nFileType=TELPHONE\r\n", true},
           Case{"dial-up left to the user", "[DownUptype]\r\nFileType=TELPHONE\r\n[DialUp]\r\nDial=0\r\n", false},
           Case{"internet kept up", internet(""), false},
           Case{"internet released", internet("[Internet]\r\nNetLink=2\r\n"), true},
       }) {
    // Both release entry points must behave alike for each configuration.
    for (const auto call : {LinkFixture::Call::Close, LinkFixture::Call::CloseApp}) {
      SCOPED_TRACE(std::string(c.name) + (call == LinkFixture::Call::Close ? " (direct)" : " (application server)"));
      // A fresh fixture per call, so one call's hang-up cannot hide what the other does.
      LinkFixture f(c.config);
      const Outcome out = f.run(call);
      EXPECT_TRUE(out.result);
      EXPECT_THAT(out.boxes, IsEmpty());
      EXPECT_EQ(out.connectionsLeft, c.hangsUp ? 0u : 1u);
      // The release waits 3 seconds at least whenever it does anything.
      EXPECT_EQ(out.waits >= 1, c.hangsUp);
    }
  }
}

TEST(NetworkLink, DialledLineStaysUpUntilTheRelease) {
  // 2002 is busy and 2001 connects. With two numbers, the first draw spans only the first number,
  // as the dial-up window's busy test shows for three numbers, so 2002 is always dialled first.
  LinkFixture f("[DownUptype]\r\nFileType=TELPHONE\r\n[DialUp]\r\nphone=2002;2001;\r\n");
  const Outcome up = f.run(LinkFixture::Call::Open);
  EXPECT_TRUE(up.result);
  EXPECT_EQ(up.dialled, (std::vector<std::string>{"2002", "2001"})) << "busy first, then the next number";
  EXPECT_EQ(up.connectionsLeft, 1u) << "the other program's connection went when the window was created";

  // Runs on the same fixture and simulator, so the release sees the line that the first run
  // dialled.
  const Outcome down = f.run(LinkFixture::Call::Close);
  EXPECT_TRUE(down.result);
  EXPECT_EQ(down.connectionsLeft, 0u);
}

// The link is built by hand because run() always passes a test that cannot throw. A throwing test
// makes OpenNetworkLink return false and show the exception's message in one box captioned 错误.
TEST(NetworkLink, ErrorsInsideTheLinkUpAreReportedNotThrown) {
  LinkFixture f(internet(""));
  UnattendedDialUpScreen screen(f.dialogs);
  LinkServices services{*f.simulator, screen, f.waits.wait(), [](int) { return 0; }};
  NetworkLink link(f.host.configFile(), f.dialogs, services);
  const ConnectionTest broken = [](host::Dialogs&) -> bool { throw std::runtime_error("driver missing"); };
  EXPECT_FALSE(link.OpenNetworkLink(broken));
  ASSERT_EQ(f.dialogs.boxes.size(), 1u);
  EXPECT_EQ(f.dialogs.boxes[0].caption, "错误");
  EXPECT_EQ(f.dialogs.boxes[0].text, "driver missing");
}

}  // namespace
}  // namespace casesync::net
