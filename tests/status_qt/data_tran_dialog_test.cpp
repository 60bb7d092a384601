// The transfer status window as a real dialog: a query fills the grid and
// enables printing, letters typed into EditTs never arrive, a pasted
// threshold is refused with a box, and the rights hide the buttons.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QtTest/QTest>

#include "ModalDriver.h"
#include "status/StatusFixture.h"
#include "ui/status/DataTranDialog.h"

namespace casesync::testing {
namespace {

// Shows the window modally; the driver plays the user with the actions the
// test gave it beforehand.
void showDialog(StatusFixture& f, ModalDriver& driver) {
  ui::DataTranDialog dialog;
  const auto window = f.createWindow(dialog);
  dialog.attach(*window);
  dialog.showModal();
  EXPECT_TRUE(driver.allActionsRan());
}

TEST(DataTranDialog, QueryFillsTheGridWithTheRefreshedUnitsAndEnablesPrinting) {
  StatusFixture f;
  f.addCounty(14);
  ModalDriver driver;
  driver.onWindow("TFormDataTran", [&](QDialog& d) {
    auto* print = component<QPushButton>(d, "BitBtnPrint");
    ASSERT_TRUE(print);
    EXPECT_FALSE(print->isEnabled());
    clickButton(d, "BitBtnQuery");

    auto* grid = component<QTableWidget>(d, "DBGrid");
    ASSERT_TRUE(grid);
    ASSERT_EQ(grid->rowCount(), 15);
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), QStringLiteral("单位编码"));
    EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("32010201"));
    // 32010201 uploaded on 2024-04-04: 58 days before the fixture's today.
    EXPECT_EQ(grid->item(1, 4)->text(), QStringLiteral("58"));
    EXPECT_EQ(grid->item(3, 6)->text(), QStringLiteral("失败"));
    EXPECT_TRUE(print->isEnabled());
    saveScreenshot(d, "datatran_dialog");
    // The preview is modal: it is opened from the dialog's own loop, where
    // the driver can reach it.
    QMetaObject::invokeMethod(&d, [&] {
      clickButton(d, "BitBtnPrint");
      clickButton(d, "BitBtnClose");
    }, Qt::QueuedConnection);
  });
  driver.onWindow("QRInfo", [](QDialog& preview) {
    saveScreenshot(preview, "datatran_print_preview");
    preview.done(QDialog::Accepted);
  });
  showDialog(f, driver);
  EXPECT_TRUE(driver.boxes().empty());
  EXPECT_EQ(f.storedDays("32010201"), 58);
}

TEST(DataTranDialog, LettersTypedIntoEditTsNeverArriveAndAPastedThresholdIsRefused) {
  StatusFixture f;
  f.addCounty(3);
  ModalDriver driver;
  driver.onWindow("TFormDataTran", [&](QDialog& d) {
    auto* editTs = component<QLineEdit>(d, "EditTs");
    ASSERT_TRUE(editTs);
    QTest::keyClicks(editTs, "3a0 b-;");
    EXPECT_EQ(editTs->text(), QStringLiteral("30"));
    QTest::keyClick(editTs, Qt::Key_Backspace);
    EXPECT_EQ(editTs->text(), QStringLiteral("3"));

    // A paste bypasses the key filter, as a paste from the edit's menu does.
    editTs->setText(QStringLiteral("1 or 1=1"));
    f.server->clear();
    // The refusal is a modal box: the click is made from the dialog's own
    // loop, where the driver's timer can answer it.
    QMetaObject::invokeMethod(&d, [&] {
      clickButton(d, "BitBtnQuery");
      EXPECT_TRUE(f.server->statements().empty());
      EXPECT_EQ(component<QTableWidget>(d, "DBGrid")->rowCount(), 0);
      clickButton(d, "BitBtnClose");
    }, Qt::QueuedConnection);
  });
  showDialog(f, driver);
  ASSERT_EQ(driver.boxes().size(), 1u);
  EXPECT_EQ(driver.boxes()[0].text, status::TFormDataTran::kThresholdRefused);
}

TEST(DataTranDialog, RightsWithoutBit1Or3HideTheQueryAndPrintButtons) {
  for (const std::uint8_t rights : {std::uint8_t{0}, std::uint8_t{2}, std::uint8_t{8}}) {
    SCOPED_TRACE(int(rights));
    StatusFixture f("320102", rights);
    f.addCounty(1);
    ModalDriver driver;
    driver.onWindow("TFormDataTran", [&](QDialog& d) {
      EXPECT_EQ(component<QPushButton>(d, "BitBtnQuery")->isVisible(), (rights & 2) != 0);
      EXPECT_EQ(component<QPushButton>(d, "BitBtnPrint")->isVisible(), (rights & 8) != 0);
      EXPECT_TRUE(component<QPushButton>(d, "BitBtnClose")->isVisible());
      clickButton(d, "BitBtnClose");
    });
    showDialog(f, driver);
  }
}

TEST(DataTranDialog, FailedWithThirtyDaysListsOnlyTheLateFailedUnits) {
  StatusFixture f;
  f.addCounty(14);
  ModalDriver driver;
  driver.onWindow("TFormDataTran", [&](QDialog& d) {
    for (QRadioButton* item : d.findChildren<QRadioButton*>())
      if (item->text() == QStringLiteral("失败")) item->click();
    QTest::keyClicks(component<QLineEdit>(d, "EditTs"), "30");
    clickButton(d, "BitBtnQuery");
    auto* grid = component<QTableWidget>(d, "DBGrid");
    QStringList codes;
    for (int r = 0; r < grid->rowCount(); ++r) codes << grid->item(r, 0)->text();
    // 32010212 failed too, but only 23 days ago.
    EXPECT_EQ(codes, (QStringList{"32010203", "32010206", "32010209"}));
    saveScreenshot(d, "datatran_dialog_failed_30");
    clickButton(d, "BitBtnClose");
  });
  showDialog(f, driver);
  EXPECT_TRUE(driver.boxes().empty());
}

}  // namespace
}  // namespace casesync::testing
