// The dial-up window on screen: what it looks like idle and dialling (saved
// as pictures for a person to look at), its hot keys and button looks, and a
// whole dial through the simulator until the window closes itself.
#include <gtest/gtest.h>

#include <QDir>
#include <QTest>
#include <QTimer>

#include "dialup/DialUpFixture.h"
#include "net/NovllForm.h"
#include "platform/RemoteAccessSimulator.h"
#include "ui/dialup/NovllDialog.h"

namespace casesync::ui {
namespace {

using net::NovllImage;
using net::TNovllForm;

using dialuptest::CountingWait;
using dialuptest::HostFolder;

QString screenshot(QWidget& widget, const char* name) {
  const QString folder = QStringLiteral(CASESYNC_BINARY_DIR "/screenshots");
  QDir().mkpath(folder);
  const QString file = folder + "/" + name;
  EXPECT_TRUE(widget.grab().save(file)) << file.toStdString();
  return file;
}

// The image a person sees (and clicks) at a button's place.
QWidget* visibleAt(const NovllDialog& dialog, NovllImage anyImageOfTheButton) {
  const QRect place = dialog.imageWidget(anyImageOfTheButton)->geometry();
  return dialog.childAt(place.center());
}

class DialUpDialog : public ::testing::Test {
 protected:
  DialUpDialog() {
    host.writeConfig("[DownUptype]\r\nFileType=TELPHONE\r\n[DialUp]\r\nphone=5550001;\r\n");
    host.writePhoneBook("[Entry TARNWELL]\n[Number 5550001]\nResult=connect\n");
  }

  TNovllForm::Context context() {
    return {simulator, dialog, host.configFile(), waits.wait(), [](int) { return 0; }};
  }

  // Runs `steps` once the window shows, then leaves it to its own events.
  void showWhile(TNovllForm& form, std::function<void()> steps) {
    QTimer::singleShot(0, &dialog, std::move(steps));
    // Should the window never close, the test fails instead of hanging.
    QTimer::singleShot(20000, &dialog, [&] {
      ADD_FAILURE() << "the dial-up window did not close";
      form.Close();
    });
    form.ShowModal();
  }

  HostFolder host;
  platform::RemoteAccessSimulator simulator{host.phoneBook()};
  CountingWait waits;
  NovllDialog dialog;
};

TEST_F(DialUpDialog, IdleThenDiallingThenClosesOnceTheLineIsProven) {
  int tests = 0;
  TNovllForm form(context(), [&](host::Dialogs&) { return ++tests > 0; });
  showWhile(form, [&] {
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("网络连接"));
    EXPECT_EQ(dialog.infoLabel()->text(), QStringLiteral("按[连接]按钮，登陆服务器......"));
    EXPECT_EQ(dialog.size(), QSize(275, 100));
    EXPECT_EQ(visibleAt(dialog, NovllImage::ConnectBefore), dialog.imageWidget(NovllImage::ConnectBefore));
    EXPECT_EQ(visibleAt(dialog, NovllImage::UnConnectBefore), dialog.imageWidget(NovllImage::DisUnConnect));
    screenshot(dialog, "dialup_idle.png");

    QTest::keyClick(&dialog, Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(simulator.dialledNumbers().empty()) << "Ctrl+Shift+1 is no hot key";

    QTest::keyClick(&dialog, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("正在连接服务器..."));
    EXPECT_EQ(dialog.infoLabel()->text(), QStringLiteral("第 1 次连接......"));
    EXPECT_EQ(visibleAt(dialog, NovllImage::ConnectBefore), dialog.imageWidget(NovllImage::DisConnect));
    screenshot(dialog, "dialup_dialling.png");
  });
  EXPECT_TRUE(form.closed());
  EXPECT_EQ(form.Outcome(), 1);
  EXPECT_EQ(tests, 1);
  EXPECT_EQ(simulator.dialledNumbers(), std::vector<std::string>{"5550001"});
}

TEST_F(DialUpDialog, PressedLookFollowsTheMouseAndCloseClosesTheWindow) {
  TNovllForm form(context(), [](host::Dialogs&) { return true; });
  showWhile(form, [&] {
    QLabel* close = dialog.imageWidget(NovllImage::CloseBefore);
    QTest::mousePress(close, Qt::RightButton);
    EXPECT_EQ(visibleAt(dialog, NovllImage::CloseBefore), close) << "the right button shows no pressed look";
    QTest::mouseRelease(close, Qt::RightButton);

    QTest::mousePress(close, Qt::LeftButton);
    EXPECT_EQ(visibleAt(dialog, NovllImage::CloseBefore), dialog.imageWidget(NovllImage::CloseAfter));
    screenshot(dialog, "dialup_close_pressed.png");
    QTest::mouseRelease(close, Qt::LeftButton);  // the click: waits, hangs up, closes
  });
  EXPECT_TRUE(form.closed());
  EXPECT_EQ(form.Outcome(), 0);
  EXPECT_EQ(waits.waits.size(), 1u);
  EXPECT_TRUE(simulator.dialledNumbers().empty());
}

}  // namespace
}  // namespace casesync::ui
