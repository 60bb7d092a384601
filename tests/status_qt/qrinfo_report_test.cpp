// The printed report QRInfo, painted into PDF files: a 60-unit list takes
// two A4 pages with the heading on the first only; an empty list still
// prints its heading; the text is real text (pdftotext finds it). The pages
// are turned into PNG pictures with pdftoppm for a person to look at.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <QPdfWriter>

#include "status/StatusFixture.h"
#include "support/MissingTool.h"
#include "ui/status/QRInfoPainter.h"

namespace casesync::testing {
namespace {

std::filesystem::path reportFolder() {
  const std::filesystem::path folder = std::filesystem::path(CASESYNC_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(folder);
  return folder;
}

// What a poppler tool prints for `pdf`, or nothing when the tool is missing.
std::string run(const std::string& commandLine) {
  std::string out;
  if (FILE* pipe = ::popen(commandLine.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// The list a query of 60 units below the running unit shows.
status::QRInfo sixtyUnitReport() {
  StatusFixture f;
  f.addCounty(59);
  const auto window = f.query();
  EXPECT_EQ(window->rows().size(), 60u);
  window->BitBtnPrintClick();
  EXPECT_EQ(f.view.previews.size(), 1u);
  return f.view.previews.at(0);
}

TEST(QRInfoReport, SixtyUnitsFillTwoA4PagesWithTheHeadingOnTheFirst) {
  const status::QRInfo report = sixtyUnitReport();
  const std::filesystem::path pdf = reportFolder() / "qrinfo_60_units.pdf";
  ui::writeQRInfoPdf(pdf, report);
  ASSERT_TRUE(std::filesystem::exists(pdf));

  {
    QPdfWriter counter(QStringLiteral("/dev/null"));
    ui::setUpQRInfoPage(counter);
    EXPECT_EQ(ui::paintQRInfo(counter, report), 2);
  }

  if (std::string(PDFTOTEXT).empty() || std::string(PDFTOPPM).empty())
    CASESYNC_SKIP_OR_FAIL_UNDER_CI("poppler-utils missing");
  const std::string page1 = run(std::string(PDFTOTEXT) + " -f 1 -l 1 -layout " + quoted(pdf) + " -");
  const std::string page2 = run(std::string(PDFTOTEXT) + " -f 2 -l 2 -layout " + quoted(pdf) + " -");
  EXPECT_NE(page1.find("数 据 传 输 信 息"), std::string::npos) << page1;
  EXPECT_NE(page1.find("单位全称"), std::string::npos);
  EXPECT_NE(page1.find("梅园新村社区卫生服务中心第1站"), std::string::npos) << "a long name is shrunk, not cut";
  EXPECT_EQ(page2.find("单位全称"), std::string::npos) << "the headings belong to the title band";
  EXPECT_NE(page2.find("32010259"), std::string::npos);

  const std::filesystem::path pages = reportFolder() / "qrinfo_60_units";
  run(std::string(PDFTOPPM) + " -png -r 80 " + quoted(pdf) + " " + quoted(pages));
  EXPECT_TRUE(std::filesystem::exists(pages.string() + "-1.png"));
  EXPECT_TRUE(std::filesystem::exists(pages.string() + "-2.png"));
}

TEST(QRInfoReport, EmptyListStillPrintsItsTitleBand) {
  const std::filesystem::path pdf = reportFolder() / "qrinfo_empty.pdf";
  ui::writeQRInfoPdf(pdf, status::QRInfo{});
  if (std::string(PDFTOTEXT).empty()) CASESYNC_SKIP_OR_FAIL_UNDER_CI("poppler-utils missing");
  const std::string text = run(std::string(PDFTOTEXT) + " -layout " + quoted(pdf) + " -");
  EXPECT_NE(text.find("数 据 传 输 信 息"), std::string::npos) << text;
  EXPECT_NE(text.find("间隔天数"), std::string::npos);
}

TEST(QRInfoReport, UnwritableFileIsAClearError) {
  EXPECT_THROW(ui::writeQRInfoPdf("/nonexistent-folder/report.pdf", status::QRInfo{}), std::runtime_error);
}

}  // namespace
}  // namespace casesync::testing
