// The exported entry points called the way a host calls them: the plug-in
// loaded with dlopen, the host's own sqlite3 handle and application window
// passed in, real Qt windows (offscreen) driven by ModalDriver.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>
#include <QWindow>

#include "HostFixture.h"
#include "ModalDriver.h"

namespace casesync::testing {
namespace {

// AutoRun=1 with AutoRunInfo makes the first transfer window show this notice in Label1. Both
// server sections point at server.db through SQLite, resolved against the host folder. Lines end
// in CR LF.
constexpr std::string_view kNoticeIni =
    "[Setting]\r\nAutoRun=1\r\nAutoRunInfo=请先备份数据库,再上传下载\r\n"
    "[KvSQLData]\r\nData Source=127.0.0.1\r\nInitial Catalog=kvlocal\r\n"
    "[KvUp]\r\nData Source=10.1.2.3\r\nInitial Catalog=kvserver\r\nConnectionString=Provider=SQLite;Data Source=server.db\r\n"
    "[KvDown]\r\nData Source=10.1.2.3\r\nInitial Catalog=kvserver\r\nConnectionString=Provider=SQLite;Data Source=server.db\r\n";

// Looks for a plain-text edit first, then a label; with neither it fails the test and returns an
// empty string.
std::string textOf(QDialog& window, const char* name) {
  if (auto* memo = window.findChild<QPlainTextEdit*>(QString::fromLatin1(name))) return memo->toPlainText().toStdString();
  if (auto* label = window.findChild<QLabel*>(QString::fromLatin1(name))) return label->text().toStdString();
  ADD_FAILURE() << "no text component " << name;
  return {};
}

// isVisibleTo the window tests the widget's own state, independent of whether the dialog is on
// screen; a missing widget gives false.
bool isVisibleIn(QDialog& window, const char* name) {
  QWidget* widget = component<QWidget>(window, name);
  return widget && widget->isVisibleTo(&window);
}

TEST(ShowUpDnChild, TwoCallsInARowShowIndependentWindowsOverTheHostWindowOnTheHostConnection) {
  HostFixture host(kNoticeIni);
  const CsShowWindowFunction showUpDnChild = pluginEntryPoint("ShowUpDnChild");
  QWidget hostWindow;
  hostWindow.setWindowTitle(QStringLiteral("host"));
  hostWindow.show();
  // winId gives the host window a native handle; the plug-in receives it as a uintptr_t.
  const WId hostId = hostWindow.winId();

  ModalDriver driver;
  std::string firstLog;
  driver.onWindow("TFormUpDownChild", [&](QDialog& window) {
    EXPECT_EQ(window.windowTitle().toStdString(), "儿童个案上传下载");
    ASSERT_NE(window.windowHandle(), nullptr);
    // The plug-in's window is made transient for the host window it was given, which is how it
    // shows over it.
    EXPECT_EQ(window.windowHandle()->transientParent(), hostWindow.windowHandle());
    // The host's notice, in red, instead of the server list.
    EXPECT_TRUE(isVisibleIn(window, "Label1"));
    EXPECT_EQ(textOf(window, "Label1"), "请先备份数据库,再上传下载");
    saveScreenshot(window, "updown_before_run");

    // The run happens inside this click, so the log read next already holds what the run wrote.
    clickButton(window, "BitBtnConServer");
    firstLog = textOf(window, "MemoMsg");
    auto* connect = component<QPushButton>(window, "BitBtnConServer");
    ASSERT_NE(connect, nullptr);
    EXPECT_FALSE(connect->isEnabled()) << "one window allows one run";
    EXPECT_FALSE(isVisibleIn(window, "ProgressBar"));
    saveScreenshot(window, "updown_after_run");
    clickButton(window, "BitBtnClose");
  });
  std::string secondLog;
  driver.onWindow("TFormUpDownChild", [&](QDialog& window) {
    EXPECT_EQ(window.windowHandle()->transientParent(), hostWindow.windowHandle());
    // The notice was shown once; the second window lists the servers.
    EXPECT_EQ(textOf(window, "Label1"), "启用服务器列表:县");
    secondLog = textOf(window, "MemoMsg");
    auto* connect = component<QPushButton>(window, "BitBtnConServer");
    ASSERT_NE(connect, nullptr);
    EXPECT_TRUE(connect->isEnabled()) << "a new window allows a new run";
    clickButton(window, "BitBtnClose");
  });

  const CsHostConnection connection = host.connection();
  // Each call returns only after its window closed; 1 means the window was shown.
  EXPECT_EQ(showUpDnChild(&connection, static_cast<uintptr_t>(hostId)), 1);
  EXPECT_EQ(host.countCases(), 1) << "the connection must still work between the calls";
  EXPECT_EQ(showUpDnChild(&connection, static_cast<uintptr_t>(hostId)), 1);

  EXPECT_EQ(driver.windowsDriven(), 2);
  EXPECT_NE(firstLog.find("正在连接服务器!"), std::string::npos) << firstLog;
  // The second window was closed without a run, so its log has no connect message.
  EXPECT_EQ(secondLog.find("正在连接服务器!"), std::string::npos) << secondLog;
  EXPECT_TRUE(driver.boxes().empty());
  // Adopting the host's window twice left it as it was.
  EXPECT_TRUE(hostWindow.isVisible());
  EXPECT_EQ(hostWindow.winId(), hostId);
  EXPECT_EQ(host.countCases(), 1);
  // sqlite3_close returns SQLITE_BUSY while any statement made on the handle is alive, so this
  // catches one the plug-in left unfinalized.
  EXPECT_EQ(host.closeHandle(), SQLITE_OK) << "the plug-in left a statement open on the host's connection";
}

TEST(ShowUpDnChild, WhatKeepsTheWindowFromOpeningGivesZeroAndLeavesTheConnectionAlone) {
  struct Case {
    const char* name;
    bool passConnection;
    int32_t kind;
    bool passHandle;
    bool unreadableIni;
  };
  // Each case breaks exactly one thing the window needs; the last breaks only the configuration
  // file.
  const Case cases[] = {
      {"no connection struct", false, CS_HOST_SQLITE, true, false},
      {"unknown connection kind", true, 7, true, false},
      {"null handle", true, CS_HOST_SQLITE, false, false},
      {"unreadable configuration file", true, CS_HOST_SQLITE, true, true},
  };
  const CsShowWindowFunction showUpDnChild = pluginEntryPoint("ShowUpDnChild");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture per case, so the resized file and the closed handle do not carry over.
    HostFixture host;
    if (c.unreadableIni)  // larger than any configuration file is allowed to be
      std::filesystem::resize_file(host.files.dir.path() / "INI" / "KVINI.ini", 65u * 1024 * 1024);
    CsHostConnection connection = host.connection();
    // Kind 7 is not CS_HOST_SQLITE; the other cases keep CS_HOST_SQLITE here.
    connection.kind = c.kind;
    if (!c.passHandle) connection.handle = nullptr;

    ModalDriver driver;  // fails the test on any window
    // Host window 0: no window is passed.
    EXPECT_EQ(showUpDnChild(c.passConnection ? &connection : nullptr, 0), 0);
    EXPECT_EQ(driver.windowsDriven(), 0);
    EXPECT_EQ(host.countCases(), 1);
    EXPECT_EQ(host.closeHandle(), SQLITE_OK);
  }
}

TEST(ShowDataTran, OpensTheTransferStatusWindowOnTheHostConnectionAndReturnsOne) {
  HostFixture host;
  ModalDriver driver;
  driver.onWindow("TFormDataTran", [&](QDialog& window) {
    EXPECT_EQ(window.windowTitle().toStdString(), "数据上传信息");
    // Called only for its failure when DBGrid is missing.
    component<QWidget>(window, "DBGrid");
    saveScreenshot(window, "datatran_window");
    clickButton(window, "BitBtnClose");
  });
  const CsHostConnection connection = host.connection();
  EXPECT_EQ(pluginEntryPoint("ShowDataTran")(&connection, 0), 1);
  EXPECT_EQ(driver.windowsDriven(), 1);
  EXPECT_EQ(host.countCases(), 1);
  EXPECT_EQ(host.closeHandle(), SQLITE_OK);
}

}  // namespace
}  // namespace casesync::testing
