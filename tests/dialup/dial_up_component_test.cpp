// TDialUp over the remote-access simulator: status texts, entries,
// connections, synchronous and asynchronous dials, and the hand-over of the
// simulator's notifications to the thread that polls.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "DialUpFixture.h"
#include "net/DialUp.h"
#include "platform/RemoteAccessSimulator.h"

namespace casesync::net {
namespace {

using dialuptest::HostFolder;
using platform::RemoteAccessSimulator;
using ::testing::ElementsAre;

// The simulator's phone book: one entry, TARNWELL, and four numbers, each scripted to connect, be
// busy, be refused with 633, or fail with 691 after passing states 0 and 1; the [Errors] section
// supplies the text that the status-text test expects for 691.
constexpr const char* kBook =
    "[Entry TARNWELL]\n"
    "[Number 111]\nResult=connect\n"
    "[Number 222]\nResult=busy\n"
    "[Number 333]\nResult=refused\nError=633\n"
    "[Number 444]\nResult=error\nError=691\nStates=0,1\n"
    "[Errors]\n691=口令不对。\n";

// The members are initialised in declaration order, which matters here: the simulator takes the
// host folder's phone book, and TDialUp takes the simulator. The book is written only in the
// constructor body, after both exist. The entries test rewrites the book without rebuilding the
// simulator, so these tests rely on the simulator reading the book at each call.
class DialUpComponent : public ::testing::Test {
 protected:
  DialUpComponent() {
    host.writePhoneBook(kBook);
    dialUp.Entry = "TARNWELL";
  }
  HostFolder host;
  RemoteAccessSimulator simulator{host.phoneBook()};
  TDialUp dialUp{simulator};
};

// With error 0 the text follows the state and the language table, and a state in neither table
// gives an empty string. With a non-zero error, the error's text replaces the state's in both
// languages: 676 is known without the book, and 691 comes from the book's [Errors] section.
TEST_F(DialUpComponent, StatusTextsFollowTheLanguageAndErrorsUseTheServiceText) {
  struct Case {
    int state, error;
    const char* english;
    const char* czech;
  };
  for (const Case& c : {Case{8192, 0, "已经连接", "Spojeno"},
                        Case{0, 0, "打开端口", "Otevírá se port"},
                        Case{4098, 0, "Callback set by caller", "Zpeětné volání zvoleno uživatelem"},
                        Case{22, 0, "", ""},  // not in the tables
                        Case{8192, 676, "线路忙。", "线路忙。"},
                        Case{2, 691, "口令不对。", "口令不对。"}}) {
    // State 8192 appears in two rows, so a failure in either of them carries the same trace label.
    SCOPED_TRACE(c.state);
    EXPECT_EQ(dialUp.StatusText(c.state, c.error), c.english);
    EXPECT_EQ(dialUp.StatusTextCzech(c.state, c.error), c.czech);
  }
}

// GetEntries returns 0 and raises OnEntryGet once per entry, in book order, keeping the same list
// in Entries(). An empty book also returns 0 but raises nothing.
TEST_F(DialUpComponent, EntriesAreListedInBookOrderAndTooManyFailTheEnumeration) {
  host.writePhoneBook("[Entry Office]\n[Entry tarnwell]\n");
  std::vector<std::string> raised;
  dialUp.OnEntryGet = [&](const std::string& name) { raised.push_back(name); };
  EXPECT_EQ(dialUp.GetEntries(), 0);
  EXPECT_THAT(raised, ElementsAre("Office", "tarnwell"));
  EXPECT_THAT(dialUp.Entries(), ElementsAre("Office", "tarnwell"));

  host.writePhoneBook("");
  raised.clear();
  EXPECT_EQ(dialUp.GetEntries(), 0);
  EXPECT_TRUE(raised.empty());

  std::string many;
  // i runs from 0 to 100 inclusive, so the book gets 101 entries. The enumeration rejects that as
  // too many before raising any entry.
  for (int i = 0; i <= 100; ++i) many += "[Entry E" + std::to_string(i) + "]\n";
  host.writePhoneBook(many);
  EXPECT_EQ(dialUp.GetEntries(), platform::raserror::BufferTooSmall);
  EXPECT_TRUE(raised.empty());
}

// The handler sleeps while each notification is raised, so a second notification taken too early
// would find the timer on; overlapped must stay false.
TEST_F(DialUpComponent, AsyncDialReportsEachStateOnThePollingThreadOneAtATime) {
  dialUp.DialMode = TDialMode::dmAsync;
  std::vector<std::string> texts;
  bool overlapped = false;
  const auto pollingThread = std::this_thread::get_id();
  // Only the text is kept; the state and error codes are ignored here.
  dialUp.OnAsyncEvent = [&](int, int, const std::string& text) {
    texts.push_back(text);
    EXPECT_EQ(std::this_thread::get_id(), pollingThread);
    // The simulator's thread must wait until this notification is handled.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    overlapped = overlapped || dialUp.asyncTimerEnabled();
  };
  std::vector<std::string> calls;
  dialUp.OnDialing = [&] { calls.push_back("dialing"); };

  // An asynchronous Dial returns 0 as soon as the dial starts, and the connection handle already
  // exists before any state has been reported.
  EXPECT_EQ(dialUp.Dial("user", "secret", "111"), 0);
  EXPECT_NE(dialUp.ConnHandle(), 0u);
  // Each pass blocks for up to 10 seconds for the simulator's next notification, then raises it on
  // this thread through AsyncTimerTimer. The loop stops at the connected text, the last of the
  // eight states.
  while (texts.empty() || texts.back() != "已经连接") {
    ASSERT_TRUE(dialUp.waitForNotification(std::chrono::seconds(10)));
    dialUp.AsyncTimerTimer();
  }
  EXPECT_FALSE(overlapped);
  EXPECT_THAT(calls, ElementsAre("dialing"));
  EXPECT_THAT(texts, ElementsAre("打开端口", "端口已被打开", "连接设备", "设备已经连接", "所有设备已经连接",
                                 "开始检验", "验证成功", "已经连接"));
  EXPECT_FALSE(dialUp.AsyncTimerTimer()) << "nothing is left to raise";

  // The connection stays up after the component is gone.
  const platform::RasHandle handle = dialUp.ConnHandle();
  std::vector<platform::RasConnection> up;
  simulator.enumConnections(100, up);
  ASSERT_EQ(up.size(), 1u);
  EXPECT_EQ(up[0].handle, handle);
}

// A refused number raises OnDialing first and then OnError with the code and its text. An unknown
// entry fails before dialling, so no OnDialing is raised; the expected text shows
// CannotFindPhonebookEntry is 623.
TEST_F(DialUpComponent, DialsThatCannotStartRaiseOnError) {
  dialUp.DialMode = TDialMode::dmAsync;
  std::vector<std::string> calls;
  dialUp.OnDialing = [&] { calls.push_back("dialing"); };
  dialUp.OnError = [&](int code, const std::string& text) { calls.push_back(std::to_string(code) + " " + text); };

  EXPECT_EQ(dialUp.Dial("", "", "333"), 633);
  EXPECT_THAT(calls, ElementsAre("dialing", "633 调制解调器已被占用或没有配置。"));

  calls.clear();
  dialUp.Entry = "Nowhere";
  EXPECT_EQ(dialUp.Dial("", "", "111"), platform::raserror::CannotFindPhonebookEntry);
  EXPECT_THAT(calls, ElementsAre("623 GetEntryDialParams failed"));
}

// DialMode is left at its default, so Dial waits for the result. A failed dial raises
// OnNotConnected with the book's error text and leaves no connection up. The same `up` vector is
// filled again afterwards.
TEST_F(DialUpComponent, SyncDialConnectsOrReportsAndHangsUpTheFailedConnection) {
  std::vector<std::string> calls;
  dialUp.OnConnect = [&] { calls.push_back("connect"); };
  dialUp.OnNotConnected = [&](int code, const std::string& text) {
    calls.push_back(std::to_string(code) + " " + text);
  };
  EXPECT_EQ(dialUp.Dial("", "", "444"), 691);
  std::vector<platform::RasConnection> up;
  simulator.enumConnections(100, up);
  EXPECT_TRUE(up.empty());

  EXPECT_EQ(dialUp.Dial("", "", "111"), 0);
  EXPECT_THAT(calls, ElementsAre("691 口令不对。", "connect"));
  simulator.enumConnections(100, up);
  EXPECT_EQ(up.size(), 1u);
}

// A separate simulator and component are built on the rewritten book, which lists a connection
// that no TDialUp dialled. Each connection is reported with the state table's text, and hung up
// from inside its own callback.
TEST_F(DialUpComponent, ConnectionsOfOtherProgramsAreListedWithTheirStatusAndCanBeHungUp) {
  host.writePhoneBook(std::string(kBook) + "[Connection Office VPN]\nDevice=vpn\n");
  RemoteAccessSimulator computer(host.phoneBook());
  TDialUp component(computer);
  std::vector<std::string> seen;
  component.OnActiveConnection = [&](platform::RasHandle handle, const platform::RasConnectionStatus& status,
                                     const std::string& text, const std::string& entry, const std::string& type,
                                     const std::string& device) {
    seen.push_back(entry + "|" + type + "|" + device + "|" + text + "|" + std::to_string(status.state));
    EXPECT_EQ(component.HangUpConnection(handle), 0);
  };
  EXPECT_EQ(component.GetConnections(), 0);
  EXPECT_THAT(seen, ElementsAre("Office VPN|vpn|Simulated vpn|已经连接|8192"));

  seen.clear();
  // The first enumeration hung everything up, so the second one reports nothing.
  EXPECT_EQ(component.GetConnections(), 0);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(component.HangUp(), platform::raserror::InvalidHandle) << "it dialled nothing";
}

// StepMillis=1 spaces out the simulated states, so more notifications are still due when the
// component is destroyed.
TEST_F(DialUpComponent, ComponentGoneWhileTheSimulatorStillReportsDoesNotHang) {
  host.writePhoneBook(std::string(kBook) + "[Simulator]\nStepMillis=1\n");
  {
    TDialUp shortLived(simulator);
    shortLived.Entry = "TARNWELL";
    shortLived.DialMode = TDialMode::dmAsync;
    EXPECT_EQ(shortLived.Dial("", "", "111"), 0);
    ASSERT_TRUE(shortLived.waitForNotification(std::chrono::seconds(10)));
    // Destroyed with a notification pending and more to come.
  }
  // The simulator's destructor joins the thread; the test ends only if it returns.
}

// CreateEntry adds only a name returned by the dialog. No dialog, an empty answer, and a name
// containing ']' all leave the book unchanged. The added entry is listed after TARNWELL.
TEST_F(DialUpComponent, CreateEntryAddsWhatTheDialogNamed) {
  dialUp.CreateEntry();  // no dialog: nothing happens
  dialUp.NewEntryDialog = [] { return std::optional<std::string>(); };
  dialUp.CreateEntry();
  dialUp.NewEntryDialog = [] { return std::optional<std::string>("拨号 2"); };
  dialUp.CreateEntry();
  dialUp.NewEntryDialog = [] { return std::optional<std::string>("bad]name"); };
  dialUp.CreateEntry();
  EXPECT_EQ(dialUp.GetEntries(), 0);
  EXPECT_THAT(dialUp.Entries(), ElementsAre("TARNWELL", "拨号 2"));
}

}  // namespace
}  // namespace casesync::net
