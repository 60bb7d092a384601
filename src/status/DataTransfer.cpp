#include "status/DataTransfer.h"

#include <chrono>

#include "localdb/SqlLiteral.h"
#include "localdb/StatusCodes.h"
#include "localdb/Tables.h"
#include "status/DayThreshold.h"
#include "status/DepartmentListCommand.h"
#include "status/QRInfo.h"
#include "text/Blanks.h"
#include "text/Calendar.h"

namespace casesync::status {

namespace {

constexpr const char* kDownloadServer = "KvDown";
constexpr const char* kAppServerMode = "1";
constexpr std::uint8_t kQueryRight = 2;  // bit 1 of the shared record's rights byte
constexpr std::uint8_t kPrintRight = 8;  // bit 3
constexpr std::chrono::seconds kServerTimeout{60};

}  // namespace

TFormDataTran::TFormDataTran(Context context) : ctx_(std::move(context)) {
  kvServer_.setTimeout(kServerTimeout);
  kvServer_.setTraceLabel(kDownloadServer);  // the only server this window reaches
  FormCreate();
}

TFormDataTran::~TFormDataTran() { kvServer_.close(); }

// ---------------------------------------------------------------------------
// Lifecycle

void TFormDataTran::FormCreate() {
  shareData_ = &host().GetShareData();
  remote_ = ctx_.makeRemote(*this);
  view().setPrintEnabled(false);
}

void TFormDataTran::FormShow() {
  ConnectMode = remote().GetSrvConType();
  view().setQueryVisible((shareData().rights & kQueryRight) != 0);
  view().setPrintVisible((shareData().rights & kPrintRight) != 0);
  dsData_ = ConnectMode == kAppServerMode ? &remote().cdsData() : &qData_;

  const std::string lookUp = "Select 现在编码 from Department where 基本编码='" +
                             localdb::SqlLiteralBody(shareData().unitCode) + "'";
  const auto QTemp = ctx_.local.query(lookUp);
  // Codes and dates come from fixed-width columns on some servers, padded with
  // blanks: a padded code would make the LIKE pattern demand the blanks, and a
  // blank date is no date.
  CurrentUnitCode = QTemp->next() ? std::string(text::trimmed(QTemp->text(localdb::department::CurrentCode))) : std::string();
}

// ---------------------------------------------------------------------------
// Query

void TFormDataTran::BitBtnQueryClick() {
  if (CurrentUnitCode.empty()) return;
  // EditTs filters typed keys only; whatever was pasted is checked here,
  // before the line is brought up and before any statement is built.
  const std::optional<DayThreshold> threshold = parseDayThreshold(view().EditTsText());
  if (!threshold) {
    view().showMessage(kThresholdRefused, "提示", host::MessageIcon::Warning);
    return;
  }
  const int checkOkItem = view().CheckOkItemIndex();

  const bool appServer = ConnectMode == kAppServerMode;
  if (!(appServer ? remote().OpenNetworkLinkApp() : remote().OpenNetworkLink())) {
    view().showMessage(kLinkFailed, "提示", host::MessageIcon::Error);
    return;
  }
  if (appServer)
    remote().ConnectAppSrv();  // a failure has shown its box; opening the list then reports the link error
  else
    host().GetSvrParam(kvServer_, kDownloadServer);

  view().setCursor(transfer::CursorShape::Wait);
  refreshDays(departmentListCommand(CurrentUnitCode, 0, std::nullopt));
  dsData_->open(departmentListCommand(CurrentUnitCode, checkOkItem,
                                      threshold->filter ? std::optional<int>(threshold->days) : std::nullopt));
  rows_ = dsData_->records();
  view().showRows(rows_);
  view().setPrintEnabled(!rows_.empty());

  if (appServer) {
    remote().CloseNetworkLinkApp();
  } else {
    // The rows are held; a connection kept over a line that is about to be
    // hung up would only fail the next query with a dead session.
    kvServer_.close();
    remote().CloseNetworkLink();
  }
  view().setCursor(transfer::CursorShape::Default);
}

void TFormDataTran::refreshDays(const std::string& command) {
  DepartmentDataset& data = *dsData_;
  data.open(command);
  const text::LocalDateTime today = clock().now();
  for (std::size_t i = 0; i < data.records().size(); ++i) {
    // A unit that never uploaded keeps whatever count it has.
    const std::string linkDate(text::trimmed(data.records()[i].linkDate));
    if (linkDate.empty()) continue;
    data.postDays(i, text::daysBetween(host().FormatStrToDate(linkDate), today));
  }
  data.applyUpdates();
}

// ---------------------------------------------------------------------------
// Print and close

void TFormDataTran::BitBtnPrintClick() { view().showPrintPreview(QRInfo::of(rows_)); }

void TFormDataTran::BitBtnCloseClick() { view().closeWindow(); }

void TFormDataTran::showError(const std::string& text) {
  view().setCursor(transfer::CursorShape::Default);
  view().showMessage(text, kErrorCaption, host::MessageIcon::Error);
}

}  // namespace casesync::status
