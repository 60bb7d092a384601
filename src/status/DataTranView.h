// DataTranView: the screen of the transfer status window as its logic sees
// it — the day threshold EditTs, the outcome choice CheckOk, the query and
// print buttons, the grid, the cursor and the print preview. The Qt dialog,
// the console view of `casesync status` and the tests' recording view
// implement it. Called on the user-interface thread only.
#pragma once

#include <string>
#include <vector>

#include "host/Dialogs.h"
#include "status/DepartmentRecord.h"
#include "status/QRInfo.h"
#include "transfer/UpDownChildView.h"  // CursorShape

namespace casesync::status {

class DataTranView : public host::Dialogs {
 public:
  // What the user entered: the text of EditTs as it stands (typed or
  // pasted), and the item of CheckOk (0 "全部", 1 "成功", 2 "失败").
  virtual std::string EditTsText() const = 0;
  virtual int CheckOkItemIndex() const = 0;

  virtual void setQueryVisible(bool visible) = 0;  // BitBtnQuery
  virtual void setPrintVisible(bool visible) = 0;  // BitBtnPrint
  virtual void setPrintEnabled(bool enabled) = 0;

  // DBGrid: the rows DSData holds now, in order.
  virtual void showRows(const std::vector<DepartmentRecord>& rows) = 0;

  virtual void setCursor(transfer::CursorShape shape) = 0;

  // The modal print preview of the report, from which the user prints.
  virtual void showPrintPreview(const QRInfo& report) = 0;

  // Ends the modal loop.
  virtual void closeWindow() = 0;
};

}  // namespace casesync::status
