// QRInfoPainter: paints the transfer status report QRInfo onto a paged
// device — the printer behind the print preview, or a PDF file — page by
// page: the title band on the first page, a detail band per row, and the
// (empty) footer band at the foot of every page. A row never splits across
// pages; a cell's text that is wider than its column is set smaller until it
// fits, so no unit name is cut off on paper.
//
// Needs a QGuiApplication (fonts); user-interface thread only. Borrows the
// device and the report for the call.
#pragma once

#include <filesystem>

#include <QPagedPaintDevice>

#include "status/QRInfo.h"

namespace casesync::ui {

// A4 portrait, 10 mm margins on every side.
void setUpQRInfoPage(QPagedPaintDevice& device);

// Paints every page of the report on a device already set up (and, for a
// printer, already chosen by the user). Returns the number of pages.
int paintQRInfo(QPagedPaintDevice& device, const status::QRInfo& report);

// The report as a PDF file. Throws std::runtime_error when the file cannot be written.
void writeQRInfoPdf(const std::filesystem::path& file, const status::QRInfo& report);

}  // namespace casesync::ui
