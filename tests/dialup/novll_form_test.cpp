// The dial-up window over the remote-access simulator: which number is
// dialled when, busy lines, the connected line and its test, hot keys, the
// button looks, and what creating the window does to the computer's
// connections.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DialUpFixture.h"
#include "config/SettingValues.h"
#include "net/NovllForm.h"
#include "platform/RemoteAccessSimulator.h"

namespace casesync::net {
namespace {

using dialuptest::CountingWait;
using dialuptest::HostFolder;
using dialuptest::pumpUntilSettled;
using dialuptest::RecordingNovllView;
using dialuptest::ScriptedRandom;
using platform::RemoteAccessSimulator;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A dial-up configuration with the given phone list and fixed credentials; the tests that join
// numbers use ';' after each number.
std::string config(const std::string& phone) {
  return "[DownUptype]\r\nFileType=TELPHONE\r\n[DialUp]\r\nphone=" + phone +
         "\r\nusername=kv\r\npassword=s3cret\r\n";
}

// One scripted phone-book number section.
std::string number(const std::string& phone, const char* result) {
  return "[Number " + phone + "]\nResult=" + result + "\n";
}

class DialUpWindow : public ::testing::Test {
 protected:
  // Default line: three numbers, of which the first two are busy and only 1003 connects.
  DialUpWindow() {
    host.writeConfig(config("1001;1002;1003;"));
    book("[Entry TARNWELL]\n" + number("1001", "busy") + number("1002", "busy") + number("1003", "connect"));
  }

  // The simulator is rebuilt from the new book, so each case starts with a fresh dialled-number
  // list.
  void book(const std::string& text) {
    host.writePhoneBook(text);
    simulator = std::make_unique<RemoteAccessSimulator>(host.phoneBook());
  }

  // Built anew at each window creation, so a random or view reassigned by a case is the one the
  // window gets.
  TNovllForm::Context context() { return {*simulator, view, host.configFile(), waits.wait(), random.draw()}; }

  // The default connection test passes, so a connected window closes by itself.
  std::unique_ptr<TNovllForm> shownWindow(ConnectionTest test = [](host::Dialogs&) { return true; }) {
    auto window = std::make_unique<TNovllForm>(context(), std::move(test));
    window->ShowModal();
    return window;
  }

  std::vector<platform::RasConnection> connections() const {
    std::vector<platform::RasConnection> up;
    simulator->enumConnections(100, up);
    return up;
  }

  HostFolder host;
  RecordingNovllView view;
  ScriptedRandom random;
  CountingWait waits;
  std::unique_ptr<RemoteAccessSimulator> simulator;
};

// The first draw picks which busy number goes first: 0 gives 1001, then 1002; 1 gives 1002, then
// 1001. In both cases 1003 comes last. Random, waits and view are reset per case, so nothing
// carries over.
TEST_F(DialUpWindow, BusyLineRedialsTheFirstRemainingNumberAndTheLastNumberComesLast) {
  struct Case {
    int firstDraw;
    std::vector<std::string> dialled;
  };
  for (const Case& c : {Case{0, {"1001", "1002", "1003"}}, Case{1, {"1002", "1001", "1003"}}}) {
    SCOPED_TRACE(c.firstDraw);
    book("[Entry TARNWELL]\n" + number("1001", "busy") + number("1002", "busy") + number("1003", "connect"));
    random = ScriptedRandom{{c.firstDraw}, {}};
    waits.waits.clear();
    view = RecordingNovllView();

    auto window = shownWindow();
    window->Connect();
    // The link state and the Connect button change at once, before the dial has run on.
    EXPECT_EQ(window->LinkState(), 1);
    EXPECT_EQ(window->topImage(NovllButton::Connect), NovllImage::DisConnect);
    pumpUntilSettled(*window);

    EXPECT_EQ(simulator->dialledNumbers(), c.dialled);
    // Three numbers: a draw from 0 to 1 (never the last), then from 0 to 0.
    EXPECT_THAT(random.ranges, ElementsAre(2, 1));
    // c.dialled[1] is the redial after the first busy number.
    EXPECT_TRUE(view.shown("info:正在拨: " + c.dialled[1] + ",请稍等......"));
    EXPECT_TRUE(view.shown("info:断开连接,如上报数据,重新连接"));
    // Each redial: the busy connection hung up with a wait, then the wait before dialling.
    EXPECT_EQ(waits.waits, std::vector<std::chrono::milliseconds>(4, std::chrono::milliseconds(3000)));
    EXPECT_TRUE(window->closed());
    EXPECT_EQ(window->Outcome(), 1);
    ASSERT_EQ(connections().size(), 1u) << "only the connected line is left up";
  }
}

TEST_F(DialUpWindow, EveryNumberBusyEndsWithTheBusyMessage) {
  // A list of three numbers and a list of one must each end in one busy box, after every number
  // was tried exactly once.
  for (const std::string phones : {"1001;1002;1003;", "1001;"}) {
    SCOPED_TRACE(phones);
    host.writeConfig(config(phones));
    book("[Entry TARNWELL]\n" + number("1001", "busy") + number("1002", "busy") + number("1003", "busy"));
    view = RecordingNovllView();

    auto window = shownWindow();
    window->Connect();
    pumpUntilSettled(*window);

    EXPECT_EQ(simulator->dialledNumbers().size(), config::splitPhoneList(phones).size());
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].text, "线路忙,请稍后再拨!");
    EXPECT_EQ(view.boxes[0].caption, "提示");
    // The busy message has no icon and leaves the window closed with outcome 0.
    EXPECT_EQ(view.boxes[0].icon, host::MessageIcon::None);
    EXPECT_TRUE(window->closed());
    EXPECT_EQ(window->Outcome(), 0);
  }
}

TEST_F(DialUpWindow, ConnectedLineIsProvenByTheTwinsRule) {
  book("[Entry TARNWELL]\n" + number("1001", "connect") + number("1002", "connect") + number("1003", "connect"));
  struct Case {
    const char* name;
    bool app;
    bool testPasses;
    bool closed;
    int outcome;
    int testCalls;
  };
  // The direct window runs the test with the view as its owner. Passing closes it with outcome 1,
  // while failing leaves it open with the line up and outcome 0. The application-server window
  // never runs the test and closes with outcome 1.
  for (const Case& c : {Case{"direct, test passes", false, true, true, 1, 1},
                        Case{"direct, test fails", false, false, false, 0, 1},
                        Case{"application server", true, false, true, 1, 0}}) {
    SCOPED_TRACE(c.name);
    view = RecordingNovllView();
    int testCalls = 0;
    const ConnectionTest test = [&](host::Dialogs& owner) {
      ++testCalls;
      EXPECT_EQ(&owner, &view) << "the test's message belongs to the dial-up window";
      return c.testPasses;
    };
    // The application-server window takes only the context, with no connection test.
    std::unique_ptr<TNovllForm> window =
        c.app ? std::make_unique<TNovllFormApp>(context()) : std::make_unique<TNovllForm>(context(), test);
    window->ShowModal();
    window->Connect();
    pumpUntilSettled(*window);

    EXPECT_EQ(testCalls, c.testCalls);
    EXPECT_EQ(window->closed(), c.closed);
    EXPECT_EQ(window->Outcome(), c.outcome);
    EXPECT_TRUE(view.shown("info:开始连接数据服务器,请等待..."));
    EXPECT_TRUE(view.shown("caption:正在连接服务器..."));
    EXPECT_EQ(connections().size(), 1u);

    // Closing a window the failed test left open gives outcome 0 and hangs the line up.
    if (!window->closed()) {
      window->Close();
      EXPECT_TRUE(window->closed());
      EXPECT_EQ(window->Outcome(), 0);
      EXPECT_THAT(connections(), IsEmpty());
    }
  }
}

TEST_F(DialUpWindow, HotKeysNeedCtrlAloneAndTheRightLinkState) {
  book("[Entry TARNWELL]\n" + number("1001", "connect") + number("1002", "connect") + number("1003", "connect"));
  // Modifiers are given as Ctrl, Shift, Alt.
  const KeyModifiers ctrl{true, false, false};
  const KeyModifiers ctrlShift{true, true, false};
  const KeyModifiers ctrlAlt{true, false, true};
  const KeyModifiers none{};
  struct Case {
    const char* name;
    bool connectFirst;
    NovllKey key;
    KeyModifiers modifiers;
    bool taken;
    std::size_t dials;
    int linkState;
    bool closed;
  };
  // Only Ctrl on its own counts. Ctrl+1 is taken only while idle, and Ctrl+2 only while linked.
  // Ctrl+X closes in either state, leaving the link state as it was.
  for (const Case& c : {
           Case{"Ctrl+1 idle connects", false, NovllKey::Digit1, ctrl, true, 1, 1, false},
           Case{"Ctrl+Shift+1 is ignored", false, NovllKey::Digit1, ctrlShift, false, 0, 0, false},
           Case{"1 alone is ignored", false, NovllKey::Digit1, none, false, 0, 0, false},
           Case{"Ctrl+1 while linked is ignored", true, NovllKey::Digit1, ctrl, false, 1, 1, false},
           Case{"Ctrl+2 idle is ignored", false, NovllKey::Digit2, ctrl, false, 0, 0, false},
           Case{"Ctrl+2 linked disconnects", true, NovllKey::Digit2, ctrl, true, 1, 0, false},
           Case{"Ctrl+Alt+2 is ignored", true, NovllKey::Digit2, ctrlAlt, false, 1, 1, false},
           Case{"Ctrl+X idle closes", false, NovllKey::X, ctrl, true, 0, 0, true},
           Case{"Ctrl+X linked closes", true, NovllKey::X, ctrl, true, 1, 1, true},
           Case{"another key is ignored", false, NovllKey::Other, ctrl, false, 0, 0, false},
       }) {
    SCOPED_TRACE(c.name);
    // A fresh simulator per case, so the dial counts start at zero.
    book("[Entry TARNWELL]\n" + number("1001", "connect") + number("1002", "connect") + number("1003", "connect"));
    // A test that fails keeps the window open after the line connected.
    auto window = shownWindow([](host::Dialogs&) { return false; });
    if (c.connectFirst) {
      window->Connect();
      pumpUntilSettled(*window);
    }
    EXPECT_EQ(window->FormKeyDown(c.key, c.modifiers), c.taken);
    pumpUntilSettled(*window);
    EXPECT_EQ(simulator->dialledNumbers().size(), c.dials);
    EXPECT_EQ(window->LinkState(), c.linkState);
    EXPECT_EQ(window->closed(), c.closed);
  }
}

// A fresh window shows Connect and Close ready and Disconnect unavailable.
TEST_F(DialUpWindow, ButtonLooksFollowTheMouse) {
  auto window = shownWindow();
  EXPECT_EQ(window->topImage(NovllButton::Connect), NovllImage::ConnectBefore);
  EXPECT_EQ(window->topImage(NovllButton::Disconnect), NovllImage::DisUnConnect) << "a fresh window cannot disconnect";
  EXPECT_EQ(window->topImage(NovllButton::Close), NovllImage::CloseBefore);

  struct Case {
    NovllMouseButton button;
    NovllImage whilePressed;
  };
  // The left and middle buttons show Close pressed and the right one does not; every release
  // restores the ready look.
  for (const Case& c : {Case{NovllMouseButton::Left, NovllImage::CloseAfter},
                        Case{NovllMouseButton::Middle, NovllImage::CloseAfter},
                        Case{NovllMouseButton::Right, NovllImage::CloseBefore}}) {
    window->ImageMouseDown(NovllImage::CloseBefore, c.button);
    EXPECT_EQ(window->topImage(NovllButton::Close), c.whilePressed);
    window->ImageMouseUp(NovllImage::CloseBefore, c.button);
    EXPECT_EQ(window->topImage(NovllButton::Close), NovllImage::CloseBefore);
  }

  window->FormMouseMove(NovllImage::ConnectBefore);
  EXPECT_EQ(window->cursor(), DialCursor::HandPoint);
  window->FormMouseMove(std::nullopt);
  EXPECT_EQ(window->cursor(), DialCursor::Default);

  // A click on an image without an action does nothing; Close's click closes.
  window->ImageClick(NovllImage::DisUnConnect);
  EXPECT_FALSE(window->closed());
  window->ImageClick(NovllImage::CloseBefore);
  EXPECT_TRUE(window->closed());
  EXPECT_EQ(waits.waits.size(), 1u);
  EXPECT_TRUE(view.shown("cursor:busy"));
}

// Two connections come from the book and a third from a separate TDialUp, making three before the
// window exists. Merely constructing the window hangs up all of them, without any wait.
TEST_F(DialUpWindow, CreatingTheWindowHangsUpEveryConnectionOfTheComputer) {
  book("[Entry TARNWELL]\n" + number("1003", "connect") + "[Connection Office VPN]\n[Connection Branch]\n");
  net::TDialUp other(*simulator);  // a connection this window did not make
  other.Entry = "TARNWELL";
  ASSERT_EQ(other.Dial("", "", "1003"), 0);
  ASSERT_EQ(connections().size(), 3u);

  TNovllForm window(context(), [](host::Dialogs&) { return true; });
  EXPECT_THAT(connections(), IsEmpty());
  EXPECT_TRUE(view.shown("minimise:RNAAPP"));
  EXPECT_THAT(waits.waits, IsEmpty()) << "creation does not wait";

  // The release's hidden button: waits, hangs up what is left, looks idle.
  net::TDialUp later(*simulator);
  later.Entry = "TARNWELL";
  ASSERT_EQ(later.Dial("", "", "1003"), 0);
  // CloseButtonClick hangs up but does not close the window. Its two waits are added to the none
  // from creation.
  window.CloseButtonClick();
  EXPECT_THAT(connections(), IsEmpty());
  EXPECT_FALSE(window.closed());
  EXPECT_EQ(window.topImage(NovllButton::Disconnect), NovllImage::DisUnConnect);
  EXPECT_EQ(waits.waits.size(), 2u) << "before the hang-ups, and after the one connection";
}

TEST_F(DialUpWindow, ConnectDialsNothingWithoutFileEntryOrNumber) {
  struct Case {
    const char* name;
    std::optional<std::string> config;  // nothing: no configuration file
    std::string book;
    const char* message;
    int newEntryDialogs;
  };
  const std::string dialable = number("1001", "connect");
  // In each case nothing is dialled and Connect stays available. A missing entry, including an
  // empty book, opens the new-entry dialog once and shows no box. A missing file or a list with no
  // ';' shows one 提示 box instead.
  for (const Case& c : {
           Case{"no configuration file", std::nullopt, "[Entry TARNWELL]\n" + dialable, "找不到INI文件!!!", 0},
           Case{"empty phone book", config("1001;"), dialable, nullptr, 1},
           Case{"no entry of that name", config("1001;"), "[Entry Office]\n" + dialable, nullptr, 1},
           Case{"no number ends with ';'", config("1001"), "[Entry TARNWELL]\n" + dialable,
                TNovllForm::kNoNumberMessage, 0},
       }) {
    SCOPED_TRACE(c.name);
    // Removed before every case, so only cases that carry a config have a file.
    std::filesystem::remove(host.path() / "INI" / "KVINI.ini");
    if (c.config) host.writeConfig(*c.config);
    book(c.book);
    view = RecordingNovllView();

    auto window = shownWindow();
    window->Connect();
    EXPECT_THAT(simulator->dialledNumbers(), IsEmpty());
    EXPECT_EQ(window->LinkState(), 0);
    EXPECT_EQ(window->topImage(NovllButton::Connect), NovllImage::ConnectBefore) << "Connect stays available";
    EXPECT_EQ(view.newEntryDialogs, c.newEntryDialogs);
    if (c.message) {
      ASSERT_EQ(view.boxes.size(), 1u);
      EXPECT_EQ(view.boxes[0].text, c.message);
      EXPECT_EQ(view.boxes[0].caption, "提示");
    } else {
      EXPECT_THAT(view.boxes, IsEmpty());
    }
  }
}

// The book spells the entry in lower case and lists Office before it. The connection is made under
// the book's spelling, and it still counts as success.
TEST_F(DialUpWindow, EntryIsDialledUnderTheBooksSpelling) {
  book("[Entry Office]\n[Entry tarnwell]\n" + number("1001", "connect"));
  host.writeConfig(config("1001;"));
  auto window = shownWindow();
  window->Connect();
  pumpUntilSettled(*window);
  ASSERT_EQ(connections().size(), 1u);
  EXPECT_EQ(connections()[0].entryName, "tarnwell");
  EXPECT_EQ(window->Outcome(), 1);
}

TEST_F(DialUpWindow, DisconnectThenCtrl1DialsTheConfiguredNumbersAgain) {
  book("[Entry TARNWELL]\n" + number("1001", "connect"));
  host.writeConfig(config("1001;"));
  auto window = shownWindow([](host::Dialogs&) { return false; });
  window->Connect();
  pumpUntilSettled(*window);
  ASSERT_EQ(connections().size(), 1u);

  // Ctrl+2 hangs the line up at once. Connect keeps its covered look, but the link state is idle
  // again, so Ctrl+1 is still taken.
  EXPECT_TRUE(window->FormKeyDown(NovllKey::Digit2, {true, false, false}));
  EXPECT_THAT(connections(), IsEmpty());
  EXPECT_EQ(window->topImage(NovllButton::Connect), NovllImage::DisConnect) << "Connect stays covered";
  EXPECT_EQ(window->topImage(NovllButton::Disconnect), NovllImage::DisUnConnect);

  EXPECT_TRUE(window->FormKeyDown(NovllKey::Digit1, {true, false, false}));
  pumpUntilSettled(*window);
  // The redial uses the configured list again, and no box appears.
  EXPECT_EQ(simulator->dialledNumbers(), (std::vector<std::string>{"1001", "1001"}));
  EXPECT_THAT(view.boxes, IsEmpty());
}

TEST_F(DialUpWindow, CloseWhileABusyLineIsHandledDialsNoMore) {
  auto window = shownWindow();
  window->Connect();
  // Ctrl+X is pressed from inside the window's message processing while the first busy number is
  // being handled. After it, no further number is dialled.
  view.duringProcessMessages = [&] { window->FormKeyDown(NovllKey::X, {true, false, false}); };
  pumpUntilSettled(*window);
  EXPECT_TRUE(window->closed());
  EXPECT_EQ(simulator->dialledNumbers().size(), 1u);
  EXPECT_THAT(connections(), IsEmpty()) << "Close hung the busy line up";
}

}  // namespace
}  // namespace casesync::net
