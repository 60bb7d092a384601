// The case transfer window's Qt view with the real window logic behind it,
// on a local SQLite database: its layout, what it shows during and after a
// run, and how it hands events and errors to the logic.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>

#include "ModalDriver.h"
#include "fixtures/TableRows.h"
#include "transfer/WindowFixture.h"
#include "ui/UpDownChildDialog.h"
#include "ui/WindowStyle.h"

namespace casesync::testing {
namespace {

using ui::UpDownChildDialog;

// Steps that do nothing but what the test hooks into the download.
class HookedSteps final : public transfer::RunSteps {
 public:
  explicit HookedSteps(std::function<void()> duringDownload) : duringDownload_(std::move(duringDownload)) {}
  bool OpenNetworkLink() override { return true; }
  bool CloseNetworkLink() override { return true; }
  void DirectDownload() override {
    if (duringDownload_) duringDownload_();
  }
  void DirectUpload() override {}
  void ForwardToServerLevels() override {}
  bool ConnectAppSrv() override { return true; }
  void AppSrvDownLoad() override {}
  void AppSrvUpLoad() override {}
  void CloseSocketApp() override {}
  bool CloseNetworkLinkApp() override { return true; }

 private:
  std::function<void()> duringDownload_;
};

// The dialog and its logic on a WindowFixture; the logic goes first.
struct DialogUnderTest {
  explicit DialogUnderTest(WindowFixture& f, std::function<void()> duringDownload = {})
      : window(transfer::TFormUpDownChild::Context{*f.local, dialog, f.host, f.clock, f.dir.path()}) {
    window.setSteps(std::make_unique<HookedSteps>(std::move(duringDownload)));
    dialog.attach(window);
  }
  // Shown without a modal loop, so the test can look at it between events.
  void show() {
    dialog.show();
    QCoreApplication::processEvents();
  }
  template <class T>
  T& get(const char* name) {
    T* found = component<T>(dialog, name);
    if (!found) throw std::runtime_error(name);
    return *found;
  }

  UpDownChildDialog dialog;
  transfer::TFormUpDownChild window;
};

TEST(UpDownChildDialog, IsLaidOutAsTheWindowIsDrawn) {
  WindowFixture f;
  f.addConformingData();
  DialogUnderTest t(f);
  t.show();
  QDialog& d = t.dialog;

  EXPECT_EQ(d.windowTitle().toStdString(), "儿童个案上传下载");
  EXPECT_EQ(d.size(), QSize(454, 220));
  EXPECT_EQ(d.minimumSize(), d.maximumSize()) << "the window has a fixed size";
  EXPECT_EQ(d.palette().color(QPalette::Window), QColor(232, 235, 255));
  // The Song face must really be there, or the Chinese captions fall back
  // to whatever face the system picks and lose their widths.
  EXPECT_TRUE(QFontDatabase::families().contains(ui::songFamily())) << ui::songFamily().toStdString();
  EXPECT_EQ(QFontInfo(d.font()).family(), ui::songFamily());

  struct Component {
    const char* name;
    QRect geometry;  // LabelCountTip sizes itself: only its place is fixed
    bool visible;
    bool enabled;
    const char* text;
    int fontPixels;
  };
  const Component expected[] = {
      {"LabelCountTip", QRect(19, 1, 0, 0), true, true, "", 12},
      {"ProgressBar", QRect(17, 16, 234, 19), false, true, nullptr, 14},
      {"BitBtnConServer", QRect(264, 8, 75, 25), true, true, "&C连接", 12},
      {"BitBtnClose", QRect(360, 8, 75, 25), true, true, "&Q关闭", 12},
      {"MemoMsg", QRect(16, 48, 417, 145), true, true, nullptr, 12},
      {"Label1", QRect(16, 200, 409, 14), false, true, "", 14},
      {"BitBtnDownLoad", QRect(278, 195, 75, 0), false, false, "&D下载", 12},
      {"BitBtnUpLoad", QRect(358, 195, 75, 0), false, false, "&U上传", 12},
  };
  for (const Component& c : expected) {
    SCOPED_TRACE(c.name);
    QWidget& w = t.get<QWidget>(c.name);
    EXPECT_EQ(w.pos(), c.geometry.topLeft());
    if (c.geometry.width() > 0) {
      EXPECT_EQ(w.size(), c.geometry.size());
    }
    EXPECT_EQ(w.isVisibleTo(&d), c.visible);
    EXPECT_EQ(w.isEnabled(), c.enabled);
    if (c.text) {
      EXPECT_EQ(w.property("text").toString().toStdString(), c.text);
    }
    EXPECT_EQ(w.font().pixelSize(), c.fontPixels);
  }

  for (const char* button : {"BitBtnConServer", "BitBtnClose"}) {
    EXPECT_EQ(t.get<QWidget>(button).cursor().shape(), Qt::PointingHandCursor) << button;
    EXPECT_FALSE(t.get<QPushButton>(button).autoDefault()) << "Enter must not press " << button;
  }
  auto& memo = t.get<QPlainTextEdit>("MemoMsg");
  EXPECT_TRUE(memo.isReadOnly());
  EXPECT_EQ(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(t.get<QProgressBar>("ProgressBar").palette().color(QPalette::Highlight), QColor(0, 0, 255));
}

TEST(UpDownChildDialog, LogKeepsEverySeparatorLineAndFollowsTheNewestLine) {
  WindowFixture f;
  DialogUnderTest t(f);
  t.show();
  auto& memo = t.get<QPlainTextEdit>("MemoMsg");
  t.dialog.appendLog("");
  t.dialog.appendLog("  正在连接服务器!");
  t.dialog.appendLog("");
  EXPECT_EQ(memo.toPlainText().toStdString(), "\n  正在连接服务器!\n");

  for (int i = 0; i < 60; ++i) t.dialog.appendLog("第" + std::to_string(i) + "条");
  QCoreApplication::processEvents();
  EXPECT_GT(memo.verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(memo.verticalScrollBar()->value(), memo.verticalScrollBar()->maximum());

  t.dialog.clearLog();
  t.dialog.appendLog("");
  t.dialog.appendLog("x");
  EXPECT_EQ(memo.toPlainText().toStdString(), "\nx");
}

TEST(UpDownChildDialog, RunShowsTheWaitCursorStaysResponsiveAndPutsOffClosingUntilItEnds) {
  WindowFixture f;
  f.addConformingData();
  std::optional<Qt::CursorShape> cursorDuringRun;
  bool closeClickedDuringRun = false;
  bool stillOpenAfterClose = false;
  std::unique_ptr<DialogUnderTest> t;
  t = std::make_unique<DialogUnderTest>(f, [&] {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    if (cursor) cursorDuringRun = cursor->shape();
    // The upload's counter and gauge as a step drives them, for a person to look at.
    t->dialog.setCountTip("已上传:4/10");
    t->dialog.setProgressMax(10);
    t->dialog.setProgress(4);
    saveScreenshot(t->dialog, "updown_during_run");
    // The user clicks Close while the run works; the click waits in the
    // queue until the run lets pending messages run.
    QPushButton* close = &t->get<QPushButton>("BitBtnClose");
    QObject::connect(close, &QPushButton::clicked, [&] { closeClickedDuringRun = true; });
    QMetaObject::invokeMethod(close, [close] { close->click(); }, Qt::QueuedConnection);
    t->dialog.processMessages();
    stillOpenAfterClose = t->dialog.isVisible();
  });
  t->show();
  ASSERT_TRUE(t->dialog.isVisible());
  t->get<QPushButton>("BitBtnConServer").click();

  EXPECT_EQ(cursorDuringRun, Qt::WaitCursor);
  EXPECT_TRUE(closeClickedDuringRun) << "pending clicks must run during the run";
  EXPECT_TRUE(stillOpenAfterClose) << "closing waits for the end of the run";
  EXPECT_TRUE(t->window.runCompleted());
  EXPECT_FALSE(t->dialog.isVisible()) << "the close asked for during the run happens after it";
  EXPECT_EQ(t->dialog.result(), QDialog::Accepted);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(UpDownChildDialog, ErrorThatEndsARunReachesTheErrorHookOnlyANetworkErrorShowsAMessage) {
  struct Case {
    const char* error;
    bool message;
  };
  for (const Case c : {Case{"10054 socket error: connection reset", true}, Case{"no such column: 上传时间", false}}) {
    SCOPED_TRACE(c.error);
    WindowFixture f;
    f.addConformingData();
    DialogUnderTest t(f, [&] { throw std::runtime_error(c.error); });
    t.show();
    ModalDriver driver;
    t.get<QPushButton>("BitBtnConServer").click();

    EXPECT_EQ(t.window.lastError(), c.error);
    if (c.message) {
      ASSERT_EQ(driver.boxes().size(), 1u);
      EXPECT_EQ(driver.boxes()[0].caption, "儿童个案上传下载");
      EXPECT_EQ(driver.boxes()[0].text, "网络连接中断,网络连通后上传下载数据");
      EXPECT_EQ(driver.boxes()[0].icon, QMessageBox::Information);
    } else {
      EXPECT_TRUE(driver.boxes().empty());
    }
    // The run stopped where it failed; the window stays, without its wait
    // cursor and without a second run.
    EXPECT_TRUE(t.dialog.isVisible());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(t.get<QPushButton>("BitBtnConServer").isEnabled());
  }
}

TEST(UpDownChildDialog, FailedPreflightCheckClosesTheWindowAfterItsMessage) {
  WindowFixture f;
  f.exec("insert into child(儿童内码, 儿童编码) values('1', '32010220190101001')");  // 17 characters
  fixtures::insertVaccineTable(*f.local);
  fixtures::insertDateFlag(*f.local, {fixtures::serverLevelKey(30), "110", "2024-05-01", "08:00", ""});
  DialogUnderTest t(f);
  ModalDriver driver;
  driver.saveBoxesAs("updown_check_failed_box");
  // The window closes itself; should it not, the driver closes it and fails.
  driver.onWindow("TFormUpDownChild", [](QDialog&) {});
  t.dialog.showModal();

  ASSERT_EQ(driver.boxes().size(), 1u);
  EXPECT_EQ(driver.boxes()[0].caption, "提示");
  EXPECT_EQ(driver.boxes()[0].text, "儿童编码必须是18位,请首先执行PYXSP4将将儿童编码统一为18位,\n或与系统供应商联系");
  EXPECT_EQ(driver.boxes()[0].icon, QMessageBox::Critical);
  EXPECT_TRUE(t.window.closeRequested());
  EXPECT_FALSE(t.window.runStarted());
}

TEST(UpDownChildDialog, ErrorWhileShowingBeforeTheErrorHookEndsTheModalLoopAndGoesToTheCaller) {
  WindowFixture f;
  DialogUnderTest t(f);  // created while the configuration file was readable
  std::filesystem::resize_file(f.dir.path() / "INI" / "KVINI.ini", 65u * 1024 * 1024);
  ModalDriver driver;
  EXPECT_THROW(t.dialog.showModal(), std::exception);
  EXPECT_FALSE(t.dialog.isVisible());
  EXPECT_EQ(driver.windowsDriven(), 0);
}

}  // namespace
}  // namespace casesync::testing
