// The exchange's message boxes as real Qt message boxes, modal and owned by
// the window that asks for them, so they stay above it. Captions, icons and
// texts are the ones the logic passes; the buttons read "确定", "是(Y)" and
// "否(N)". The Qt views implement Dialogs::messageBox with this.
// User-interface thread only.
#pragma once

#include <QWidget>

#include "host/Dialogs.h"

namespace casesync::ui {

// One box; blocks until it is answered. A Yes/No box closed without an
// answer (Esc, the title-bar button) counts as No.
host::MessageAnswer showMessageBox(QWidget* owner, const host::MessageBoxRequest& request);

}  // namespace casesync::ui
